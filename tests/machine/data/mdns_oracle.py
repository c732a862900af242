# The reference for the multicast DNS bytes: python3-zeroconf reads our questions and writes the
# answers our parser is given.
#   mdns_oracle.py read HEX      prints "questions N" and one "name type class" line per question
#   mdns_oracle.py answer CASE   prints the hex of one answer datagram
import sys

import zeroconf.const as c
from zeroconf import DNSAddress, DNSIncoming, DNSOutgoing, DNSPointer, DNSService

def ip(text):
    return bytes(int(p) for p in text.split("."))

def answer(case):
    out = DNSOutgoing(c._FLAGS_QR_RESPONSE | c._FLAGS_AA)
    if case == "telnet":
        out.add_answer_at_time(DNSPointer("_telnet._tcp.local.", 12, 1, 120, "Mill._telnet._tcp.local."), 0)
        out.add_additional_answer(DNSService("Mill._telnet._tcp.local.", 33, 1, 120, 0, 0, 2323, "Mill-1.local."))
        out.add_additional_answer(DNSAddress("Mill-1.local.", 1, 1, 120, ip("127.77.0.3")))
        out.add_additional_answer(DNSAddress("far.local.", 1, 1, 120, ip("127.78.0.1")))
    elif case == "http":
        out.add_answer_at_time(DNSPointer("_http._tcp.local.", 12, 1, 120, "Router._http._tcp.local."), 0)
        out.add_additional_answer(DNSService("Router._http._tcp.local.", 33, 1, 120, 0, 0, 80, "router.local."))
        out.add_additional_answer(DNSAddress("router.local.", 1, 1, 120, ip("127.77.0.4")))
    elif case == "srv-no-a":
        out.add_answer_at_time(DNSService("Lathe._telnet._tcp.local.", 33, 1, 120, 0, 0, 2300, "lathe.local."), 0)
    elif case == "a-only":
        out.add_answer_at_time(DNSAddress("fluidnc.local.", 1, 1, 120, ip("127.77.0.2")), 0)
        out.add_answer_at_time(DNSAddress("grblhal.local.", 1, 1, 120, ip("127.77.0.5")), 0)
        out.add_answer_at_time(DNSAddress("fluidnc.local.", 1, 1, 120, ip("127.77.0.6")), 0)
    else:
        raise SystemExit("unknown case " + case)
    return out.packets()[0]

if sys.argv[1] == "read":
    msg = DNSIncoming(bytes.fromhex(sys.argv[2]))
    if not msg.valid:
        raise SystemExit("not a valid message")
    print("questions", len(msg.questions))
    for q in msg.questions:
        print(q.name, q.type, hex(q.class_ | (0x8000 if q.unicast else 0)))
else:
    print(answer(sys.argv[2]).hex())
