/*
 * Gives the text before a path's last slash, or "." or "/".
 */
#include "base/path.h"

std::string path_folder(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
