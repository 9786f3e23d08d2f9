#!/usr/bin/env python3
"""A stand-in home router for the tests: a UPnP Internet Gateway Device's description and its
WANIPConnection control (SOAP over HTTP) on 127.0.0.1. Nothing is discovered: the game is pointed at it
with KORVEL_UPNP_ROOT_URL=http://127.0.0.1:PORT/rootDesc.xml.

    upnp_router.py LOG [--port N] [--external-ip ADDR] [--refuse]

Prints "router: listening on PORT" once it answers. Answers GetStatusInfo, GetExternalIPAddress,
AddPortMapping, DeletePortMapping and GetSpecificPortMappingEntry (anything else: UPnP error 401). With
--refuse every AddPortMapping fails with error 718 (ConflictInMappingEntry), as a router whose port is
taken answers. Every control request is appended to LOG as one line of JSON: the action and its
arguments, then the answer ("ok" or the error code).
"""
import argparse
import http.server
import json
import re
import sys
import threading

SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"
CIF = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1"

ERRORS = {401: "Invalid Action", 402: "Invalid Args", 714: "NoSuchEntryInArray", 718: "ConflictInMappingEntry"}


def root_description(port):
    return f"""<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<URLBase>http://127.0.0.1:{port}/</URLBase>
<device>
<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Korvel test router</friendlyName>
<manufacturer>Korvel tests</manufacturer>
<modelName>stand-in</modelName>
<UDN>uuid:4b6f7276-656c-0000-0000-000000000001</UDN>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<friendlyName>WAN device</friendlyName>
<UDN>uuid:4b6f7276-656c-0000-0000-000000000002</UDN>
<serviceList><service>
<serviceType>{CIF}</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL>
</service></serviceList>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<friendlyName>WAN connection</friendlyName>
<UDN>uuid:4b6f7276-656c-0000-0000-000000000003</UDN>
<serviceList><service>
<serviceType>{SERVICE}</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>
</service></serviceList>
</device></deviceList>
</device></deviceList>
</device>
</root>
"""


def envelope(inner):
    return ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>' + inner +
            '</s:Body></s:Envelope>\r\n')


class Router:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.mappings = {}  # (external port, protocol) -> arguments

    def log(self, entry):
        with self.lock, open(self.args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, sort_keys=True) + "\n")

    def act(self, action, a):
        """The answer's arguments, or an error code."""
        if action == "GetStatusInfo":
            return {"NewConnectionStatus": "Connected", "NewLastConnectionError": "ERROR_NONE", "NewUptime": "1000"}
        if action == "GetExternalIPAddress":
            return {"NewExternalIPAddress": self.args.external_ip}
        key = (a.get("NewExternalPort", ""), a.get("NewProtocol", "").upper())
        if action == "AddPortMapping":
            if self.args.refuse:
                return 718
            if not key[0].isdigit() or key[1] not in ("TCP", "UDP"):
                return 402
            with self.lock:
                self.mappings[key] = dict(a)
            return {}
        if action == "DeletePortMapping":
            with self.lock:
                if key not in self.mappings:
                    return 714
                del self.mappings[key]
            return {}
        if action == "GetSpecificPortMappingEntry":
            with self.lock:
                m = self.mappings.get(key)
            if m is None:
                return 714
            return {"NewInternalPort": m.get("NewInternalPort", ""), "NewInternalClient": m.get("NewInternalClient", ""),
                    "NewEnabled": "1", "NewPortMappingDescription": m.get("NewPortMappingDescription", ""),
                    "NewLeaseDuration": m.get("NewLeaseDuration", "0")}
        return 401


def make_handler(router):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, code, body, ctype='text/xml; charset="utf-8"'):
            data = body.encode("utf-8")
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True

        def do_GET(self):
            if self.path.split("?")[0] == "/rootDesc.xml":
                self.reply(200, root_description(self.server.server_address[1]))
            else:
                self.reply(404, "not here", "text/plain")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace")
            soap_action = (self.headers.get("SOAPAction", "") or "").strip('"')
            service, _, action = soap_action.partition("#")
            args = {m.group(1): m.group(2) for m in re.finditer(r"<(New\w+)>([^<]*)</\1>", body)}
            answer = router.act(action, args) if self.path == "/ctl/IPConn" else 401
            entry = {"action": action, "path": self.path}
            entry.update(args)
            entry["answer"] = "ok" if isinstance(answer, dict) else answer
            router.log(entry)
            if isinstance(answer, dict):
                inner = "".join(f"<{k}>{v}</{k}>" for k, v in answer.items())
                self.reply(200, envelope(f'<u:{action}Response xmlns:u="{service or SERVICE}">{inner}</u:{action}Response>'))
            else:
                fault = ('<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
                         '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0">'
                         f'<errorCode>{answer}</errorCode><errorDescription>{ERRORS.get(answer, "Error")}</errorDescription>'
                         '</UPnPError></detail></s:Fault>')
                self.reply(500, envelope(fault))

    return Handler


def main():
    p = argparse.ArgumentParser()
    p.add_argument("log")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--external-ip", default="203.0.113.7")
    p.add_argument("--refuse", action="store_true")
    args = p.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(Router(args)))
    print("router: listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
