#!/usr/bin/env python3
"""Writes the two small geo data files shipped with the program
(app/routing/geo/assets/geo/simplified_geosite.dat and simplified_geoip.dat).

They are lists of entries in the layout the core reads: a list message whose field 1
repeats the entries; each entry has its code in field 1 and, in field 2, repeated
zuel.common.geo.Domain messages (geosite) or zuel.common.geo.CIDR messages (geoip).
They hold the codes that the default sets name, each with a few entries, so that a
first connection has usable sets before the full files are downloaded.

With --full DIR it writes instead full-size files (about 10 MB each, the size of the
public releases, or --size megabytes) into DIR as geosite.dat and geoip.dat, for the
benchmarks: the shipped codes with many generated entries, and some hundred further
codes."""
import argparse
import ipaddress
import pathlib

ROOT_DOMAIN, FULL = 2, 3


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field(number, payload):
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def int_field(number, value):
    return varint(number << 3) + varint(value) if value else b""


def domain(kind, value, attributes=()):
    message = int_field(1, kind) + field(2, value.encode())
    for key in attributes:  # Attribute{key = 1, boolValue = 2}
        message += field(3, field(1, key.encode()) + varint(2 << 3) + varint(1))
    return message


def cidr(text):
    network = ipaddress.ip_network(text)
    return field(1, network.network_address.packed) + int_field(2, network.prefixlen)


def framed_entry(code, framed_items):
    return field(1, field(1, code.encode()) + framed_items)


def entry(code, items):
    return framed_entry(code, b"".join(field(2, item) for item in items))


GEOSITE = [
    ("GFW", [domain(ROOT_DOMAIN, "google.com"), domain(ROOT_DOMAIN, "youtube.com"), domain(ROOT_DOMAIN, "twitter.com")]),
    ("CN", [domain(ROOT_DOMAIN, "cn"), domain(ROOT_DOMAIN, "baidu.com"), domain(ROOT_DOMAIN, "qq.com")]),
    ("APPLE-CN", [domain(ROOT_DOMAIN, "apple.com.cn"), domain(FULL, "cdn-apple.com.cn")]),
    ("TLD-CN", [domain(ROOT_DOMAIN, "cn"), domain(ROOT_DOMAIN, "xn--fiqs8s")]),
    ("CATEGORY-GAMES", [domain(ROOT_DOMAIN, "steampowered.com"), domain(ROOT_DOMAIN, "wegame.com", ["cn"])]),
    ("PRIVATE", [domain(FULL, "localhost"), domain(ROOT_DOMAIN, "local"), domain(ROOT_DOMAIN, "lan")]),
]

GEOIP = [
    ("TELEGRAM", ["91.108.4.0/22", "149.154.160.0/20", "2001:67c:4e8::/48"]),
    ("GOOGLE", ["8.8.4.0/24", "8.8.8.0/24", "2001:4860::/32"]),
    ("FACEBOOK", ["31.13.24.0/21", "157.240.0.0/16"]),
    ("TWITTER", ["104.244.40.0/21"]),
    ("TOR", ["171.25.193.0/24"]),
    ("CN", ["1.0.1.0/24", "1.0.2.0/23", "223.255.252.0/23"]),
    ("PRIVATE", ["10.0.0.0/8", "127.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16",
                 "::1/128", "fc00::/7", "fe80::/10"]),
]


def full_geosite(size):
    codes = [code for code, _ in GEOSITE] + ["CODE-%d" % n for n in range(400)]
    # Each code's items framed as they come, so that large files take little memory.
    per_code = {code: bytearray() for code in codes}
    total, n = 0, 0
    while total < size:
        item = field(2, domain(ROOT_DOMAIN if n % 3 else FULL, "host%d.example%d.com" % (n, n % 97)))
        per_code[codes[n % len(codes)]] += item
        total += len(item)
        n += 1
    return b"".join(framed_entry(code, items) for code, items in per_code.items())


def full_geoip(size):
    codes = [code for code, _ in GEOIP] + ["%c%c" % (65 + a, 65 + b) for a in range(26) for b in range(10)]
    per_code = {code: bytearray() for code in codes}
    total, n = 0, 0
    while total < size:
        if n % 5:
            item = field(1, (n * 256).to_bytes(4, "big")) + int_field(2, 24)
        else:
            item = field(1, (0x20010000 << 96 | n << 64).to_bytes(16, "big")) + int_field(2, 48)
        item = field(2, item)
        per_code[codes[n % len(codes)]] += item
        total += len(item)
        n += 1
    return b"".join(framed_entry(code, items) for code, items in per_code.items())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--full", metavar="DIR", help="write full-size benchmark files into DIR")
    parser.add_argument("--size", metavar="MB", type=int, default=10, help="the size of each full file (default 10)")
    args = parser.parse_args()
    if args.full:
        target = pathlib.Path(args.full)
        target.mkdir(parents=True, exist_ok=True)
        (target / "geosite.dat").write_bytes(full_geosite(args.size << 20))
        (target / "geoip.dat").write_bytes(full_geoip(args.size << 20))
        return
    target = pathlib.Path(__file__).resolve().parent.parent / "app" / "routing" / "geo" / "assets" / "geo"
    target.mkdir(parents=True, exist_ok=True)
    (target / "simplified_geosite.dat").write_bytes(b"".join(entry(code, items) for code, items in GEOSITE))
    (target / "simplified_geoip.dat").write_bytes(
        b"".join(entry(code, [cidr(n) for n in networks]) for code, networks in GEOIP))


if __name__ == "__main__":
    main()
