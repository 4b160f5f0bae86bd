#!/usr/bin/env python3
"""Turns server/openapi.yaml into a C++ source that holds the document as compact JSON, so the server
can publish it at /api/openapi.json without reading files at run time.

usage: embed.py IN.yaml OUT.cpp
"""
import json
import sys

import yaml


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    text = json.dumps(document, ensure_ascii=True, separators=(",", ":"), sort_keys=False)
    # Split into pieces: compilers bound the length of one string literal.
    pieces = [text[i : i + 8000] for i in range(0, len(text), 8000)]
    body = "\n".join('    R"OPENAPI(' + p + ')OPENAPI"' for p in pieces)
    out = (
        "// Generated from server/openapi.yaml by tools/openapi-embed/embed.py. Do not edit.\n"
        '#include "server/app/openapi.hpp"\n\n'
        "namespace brindlow::server {\n\n"
        "std::string_view openapi_document_json() {\n"
        "  static constexpr char kDocument[] =\n" + body + ";\n"
        "  return {kDocument, sizeof(kDocument) - 1};\n"
        "}\n\n"
        "}  // namespace brindlow::server\n"
    )
    with open(target, "w", encoding="utf-8") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
