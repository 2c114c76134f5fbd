// Serves a folder on 127.0.0.1 at a free port, as any static web server
// would serve the page; notes what it had to answer "not found".
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript",
                ".wasm": "application/wasm" };

export function serve(root) {
  const notFound = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(root, name === "/" ? "index.html" : path.normalize(name));
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      notFound.push(request.url);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] ||
                                              "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, notFound,
                close: () => server.close() }));
  });
}
