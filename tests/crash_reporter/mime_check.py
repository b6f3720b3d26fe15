#!/usr/bin/env python3
"""Reads a mail message (file named as the argument) with Python's MIME parser and prints what a
receiver sees, one item a line:

  header <name>                      every header of the message, in order
  subject <decoded subject, UTF-8>
  type <content type> boundary <boundary>
  part <content type> <charset or -> <transfer encoding> <file name or ->
  data <hex of the decoded part>
  defects <count>                    problems the parser found in the message
"""
import email
import email.header
import email.policy
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    for name in message.keys():
        print("header", name)
    subject = str(email.header.make_header(email.header.decode_header(message["Subject"])))
    print("subject", subject)
    print("type", message.get_content_type(), "boundary", message.get_boundary())
    defects = len(message.defects)
    for part in message.walk():
        if part.is_multipart():
            continue
        defects += len(part.defects)
        print("part", part.get_content_type(), part.get_content_charset() or "-",
              (part["Content-Transfer-Encoding"] or "-").lower(), part.get_filename() or "-")
        print("data", (part.get_payload(decode=True) or b"").hex())
    print("defects", defects)


if __name__ == "__main__":
    main()
