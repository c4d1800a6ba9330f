// Paths as text.
#pragma once

#include <string>

// The folder that holds path: "." when path names no folder, "/" for a file right under
// the root.
std::string path_folder(const std::string &path);
