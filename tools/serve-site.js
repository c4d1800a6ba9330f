// A small static web server on 127.0.0.1 for the browser build: node serve-site.js FOLDER
// [PORT]. Port 0 (the default when none is given and 8000 is taken) lets the system choose.
// Prints "http://127.0.0.1:PORT/" on the first line of standard output once it listens.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const folder = path.resolve(process.argv[2] || ".");
const wanted = process.argv[3] === undefined ? 8000 : Number(process.argv[3]);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};

const server = http.createServer((req, res) => {
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, "http://x").pathname);
  } catch (e) {
    name = "";
  }
  if (name.endsWith("/")) name += "index.html";
  const file = path.join(folder, path.normalize(name));
  // Nothing outside the folder, and only plain files.
  if (!file.startsWith(folder + path.sep) || (req.method !== "GET" && req.method !== "HEAD")) {
    res.writeHead(404).end();
    return;
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    res.writeHead(200, {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Content-Length": st.size,
      "Cache-Control": "no-cache",
    });
    if (req.method === "HEAD") res.end();
    else fs.createReadStream(file).pipe(res);
  });
});

function listen(port) {
  server.once("error", (e) => {
    if (e.code === "EADDRINUSE" && process.argv[3] === undefined && port !== 0) listen(0);
    else {
      console.error("serve-site: " + e.message);
      process.exit(1);
    }
  });
  server.listen(port, "127.0.0.1", () => {
    console.log("http://127.0.0.1:" + server.address().port + "/");
  });
}
listen(wanted);
