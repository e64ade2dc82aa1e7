/*
 * Generates a repeatable text of share links as benchmark input: the same arguments give the same
 * bytes. Pieces shared by the links are built once, then a loop picks a link shape from the node's
 * index and appends it. Most shapes carry the name in the URL fragment, while the VMess ones carry
 * it inside their encoded JSON body.
 */
#pragma once

#include <QByteArray>

#include <string>

namespace kaliro::nodes::bench {

// `count` share links as a subscription or a clipboard holds them, one per line and
// all to `address`:`port`, cycling through the protocols and transports people
// paste: VLESS over raw with REALITY, WebSocket, gRPC, XHTTP, HTTP upgrade, mKCP and
// HTTP/2; VMess over WebSocket and gRPC; Trojan over TLS and WebSocket;
// Shadowsocks; SOCKS; Hysteria2. Node `i` is named "node i".
inline std::string mixedShareLinks(int count, const std::string& address, int port)
{
    const std::string id = "0b5e1a7c-3d2f-4a8b-9c6d-1e2f3a4b5c6d";
    const std::string at = "@" + address + ":" + std::to_string(port);
    const auto base64 = [](const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); };
    // Splices the JSON together without escaping, so name and address must not contain quotes or
    // backslashes. The transport argument is a run of members without outer braces or a trailing
    // comma; the closing brace is added here, before the whole body is Base64 encoded.
    const auto vmess = [&](const std::string& name, const std::string& transport) {
        return "vmess://" + base64(R"({"v":"2","ps":")" + name + R"(","add":")" + address + R"(","port":")" + std::to_string(port) +
                                   R"(","id":")" + id + R"(","aid":"0","scy":"auto",)" + transport + "}");
    };
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "node " + std::to_string(i);
        // A URL fragment cannot hold a raw space, so node 7 is written as #node%207.
        const std::string fragment = "#node%20" + std::to_string(i);
        // The remainder runs from 0 to 13, with 13 taking the default branch, so node 14 repeats
        // the shape of node 0. With 1000 links, shapes 0 to 5 occur 72 times and the others 71
        // times.
        switch (i % 14) {
        case 0:
            text += "vless://" + id + at + "?encryption=none&flow=xtls-rprx-vision&security=reality&sni=www.example.com&fp=chrome"
                    "&pbk=PUBLICKEY&sid=6ba8&type=tcp" + fragment;
            break;
        case 1:
            text += "vless://" + id + at + "?type=ws&host=cdn.example.com&path=%2Fws&security=tls&sni=cdn.example.com&fp=firefox" + fragment;
            break;
        case 2:
            text += "vless://" + id + at + "?type=grpc&serviceName=svc&security=tls&sni=g.example.com" + fragment;
            break;
        case 3:
            text += "vless://" + id + at + "?type=xhttp&host=x.example.com&path=/x&mode=stream-one&security=tls" + fragment;
            break;
        case 4:
            text += "vless://" + id + at + "?type=httpupgrade&host=h.example.com&path=/up" + fragment;
            break;
        case 5:
            text += "vless://" + id + at + "?type=kcp&seed=s33d" + fragment;
            break;
        case 6:
            text += "vless://" + id + at + "?type=h2&host=a.example.com&path=/h2&security=tls" + fragment;
            break;
        case 7:
            text += vmess(name, R"("net":"ws","host":"v.example.com","path":"/v","tls":"tls","sni":"v.example.com")");
            break;
        case 8:
            text += vmess(name, R"("net":"grpc","path":"svc","tls":"")");
            break;
        case 9:
            text += "trojan://secret" + at + "?sni=t.example.com" + fragment;
            break;
        case 10:
            text += "trojan://secret" + at + "?security=tls&type=ws&path=/t&sni=t.example.com" + fragment;
            break;
        case 11:
            // Only the method and password are encoded; address and port stay readable after the
            // @.
            text += "ss://" + base64("aes-256-gcm:secret") + at + fragment;
            break;
        case 12:
            text += "socks://" + base64("user:pass") + at + fragment;
            break;
        default:
            text += "hysteria2://auth" + at + "/?sni=h2.example.com&obfs=salamander&obfs-password=ob" + fragment;
            break;
        }
        text += '\n';
    }
    return text;
}

}  // namespace kaliro::nodes::bench
