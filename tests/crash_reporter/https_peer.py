#!/usr/bin/env python3
"""HTTPS peer of the upload tests: serves on a free port of 127.0.0.1 with the certificate and key
given, answers each POST with 200 and writes "PORT <n>" to its output once it listens. It ends after
the given number of connections, or when no connection came for ten seconds."""
import socket
import ssl
import sys


def main():
    certificate, key, connections = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(10)
    print("PORT", listener.getsockname()[1], flush=True)
    for _ in range(connections):
        try:
            raw, _ = listener.accept()
        except socket.timeout:
            return
        raw.settimeout(10)
        try:
            with context.wrap_socket(raw, server_side=True) as connection:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                head, _, body = data.partition(b"\r\n\r\n")
                length = 0
                for line in head.split(b"\r\n")[1:]:
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        length = int(value.strip())
                while len(body) < length:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    body += chunk
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK")
        except (ssl.SSLError, OSError):
            pass


if __name__ == "__main__":
    main()
