#!/usr/bin/env python3
"""Writes a deterministic JSON text of about SIZE bytes (default 100 MB) for the reader benchmarks:
nested objects and arrays, strings with escapes and Chinese characters (UTF-8), integers and decimals."""
import random
import sys

out_path = sys.argv[1]
target = int(sys.argv[2]) if len(sys.argv) > 2 else 100 * 1024 * 1024
rng = random.Random(20261213)
words = ["alpha", "beta", "gamma", "delta", "墨衡", "编程", "助手", "数据", "名称", "地址", "中文", "测试"]
escapes = ["\\n", "\\t", "\\\"", "\\\\", "\\/", "\\u4e2d", "\\u6587"]


def string():
    parts = []
    for _ in range(rng.randint(1, 6)):
        parts.append(rng.choice(words))
        if rng.random() < 0.3:
            parts.append(rng.choice(escapes))
    return '"' + " ".join(parts) + '"'


def number():
    r = rng.random()
    if r < 0.5:
        return str(rng.randint(-100000, 10000000))
    if r < 0.9:
        return "%d.%d" % (rng.randint(0, 99999), rng.randint(1, 9999))
    return rng.choice(["true", "false", "null"])


def value(depth):
    r = rng.random()
    if depth < 4 and r < 0.15:
        return obj(depth + 1)
    if depth < 4 and r < 0.25:
        return "[" + ",".join(value(depth + 1) for _ in range(rng.randint(0, 8))) + "]"
    return string() if r < 0.6 else number()


def obj(depth):
    members = []
    for i in range(rng.randint(1, 8)):
        members.append('"%s_%d":%s' % (rng.choice(words), i, value(depth)))
    return "{" + ",".join(members) + "}"


with open(out_path, "w", encoding="utf-8") as f:
    f.write('{"records":[\n')
    written = 0
    first = True
    while written < target:
        record = ("" if first else ",\n") + obj(1)
        first = False
        f.write(record)
        written += len(record.encode("utf-8"))
    f.write("\n],\"count\":1}\n")
