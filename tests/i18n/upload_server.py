#!/usr/bin/python3
"""A one-shot HTTP server on 127.0.0.1 for the translation upload tests.

Usage: upload_server.py PORTFILE RECORDFILE STATUS
Writes the port it listens on to PORTFILE, answers one POST with STATUS and the body "thanks",
records the request (path, headers, multipart parts in order) as JSON in RECORDFILE and exits.
It gives up after 30 seconds without a request.
"""
import json
import sys
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, HTTPServer

port_file, record_file, status = sys.argv[1], sys.argv[2], int(sys.argv[3])


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        message = BytesParser(policy=HTTP).parsebytes(
            b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + body)
        parts = []
        for part in message.iter_parts():
            payload = part.get_payload(decode=True)
            parts.append({
                "name": part.get_param("name", header="content-disposition"),
                "filename": part.get_filename(),
                "content_type": part.get_content_type() if part.get("Content-Type") else None,
                "value": payload.decode("utf-8", "replace"),
                "bytes": payload.hex(),
            })
        record = {"path": self.path, "content_type": self.headers["Content-Type"],
                  "content_length": length, "body_length": len(body), "parts": parts}
        with open(record_file, "w", encoding="utf-8") as f:
            json.dump(record, f)
        answer = b"thanks"
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 30
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.replace(port_file + ".tmp", port_file)
server.handle_request()
