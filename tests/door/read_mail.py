#!/usr/bin/env python3
"""Reads a mail message as a mail client does (Python's email parser, the
default policy) and prints what it found, one item a line, the texts in hex
(UTF-8, after an x): the decoded subject and From, the text part, each attachment's name
and bytes, the parser's defects, the longest raw line, and whether the raw
header section is printable ASCII only."""
import email
import email.policy
import sys


def hexed(data):
    """Hex after an "x", so that nothing is still one word."""
    return "x" + data.hex()


raw = open(sys.argv[1], "rb").read()
message = email.message_from_bytes(raw, policy=email.policy.default)
body = message.get_body(("plain",))
print("subject", hexed(str(message["subject"]).encode()))
print("from", hexed(str(message["from"] or "").encode()))
print("body", hexed((body.get_content() if body is not None else "").encode()))
for part in message.iter_attachments():
    print("attachment", hexed((part.get_filename() or "").encode()), hexed(part.get_content()))
print("defects", sum(len(part.defects) for part in message.walk()))
print("longest", max(len(line.rstrip(b"\r")) for line in raw.split(b"\n")))
head = raw.split(b"\n\n", 1)[0]
print("ascii", int(all(32 <= b < 127 or b in (9, 10) for b in head)))
