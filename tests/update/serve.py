#!/usr/bin/env python3
# A small HTTP server for the update tests: serves the files of a folder on 127.0.0.1 and appends
# every POST (path, content type and body) to posts.log in that folder as one JSON line.
# Prints the chosen port on its first line.
import http.server, json, os, sys

folder = sys.argv[1]

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length).decode('latin-1')
        with open(os.path.join(folder, 'posts.log'), 'a') as log:
            log.write(json.dumps({'path': self.path, 'type': self.headers.get('Content-Type'), 'body': body}) + '\n')
        self.send_response(200)
        self.send_header('Content-Length', '2')
        self.end_headers()
        self.wfile.write(b'OK')

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
