#!/usr/bin/env python3
"""Reads an HTML report on stdin and prints what a reader of it sees, as JSON: the table's
class, the header cells, the body rows (a cell's text, or "img:<src>" for an image in it),
the comment paragraph and the meta values. Fails on HTML the parser cannot take apart."""
import json
import sys
from html.parser import HTMLParser


class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.result = {"tableClass": None, "th": [], "rows": [], "comment": None, "dd": []}
        self.stack = []
        self.text = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.stack.append(tag)
        if tag == "table":
            self.result["tableClass"] = attrs.get("class")
        elif tag == "tr" and "tbody" in self.stack:
            self.result["rows"].append([])
        elif tag in ("th", "td", "dd") or (tag == "p" and attrs.get("class") == "comment"):
            self.text = ""
        elif tag == "img" and self.text is not None:
            self.text += "img:" + attrs.get("src", "")
            self.stack.pop()

    def handle_endtag(self, tag):
        while self.stack and self.stack[-1] != tag:
            self.stack.pop()
        if self.stack:
            self.stack.pop()
        if self.text is None:
            return
        if tag == "th":
            self.result["th"].append(self.text)
        elif tag == "td":
            self.result["rows"][-1].append(self.text)
        elif tag == "dd":
            self.result["dd"].append(self.text)
        elif tag == "p":
            self.result["comment"] = self.text
        else:
            return
        self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


parser = Cells()
parser.feed(sys.stdin.read())
parser.close()
json.dump(parser.result, sys.stdout)
