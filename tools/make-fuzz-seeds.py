#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/seed-*) from real-shaped
inputs: the contract fixtures, the shapes the client and the page send, and a minisign key pair
made here with openssl. Run again only to change the seeds; found inputs sit beside them."""
import base64, hashlib, json, os, pathlib, subprocess, tempfile

root = pathlib.Path(__file__).resolve().parent.parent
corpus = root / "tests" / "fuzz" / "corpus"
fixtures = root / "tests" / "fixtures" / "contract"


def put(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    (folder / f"seed-{name}").write_bytes(data)


def joined(*parts):
    return b"\0".join(p.encode() if isinstance(p, str) else p for p in parts)


def fixture_texts():
    for path in sorted(fixtures.rglob("*.json")):
        yield path.parent.name + "-" + path.stem, path.read_bytes()


# The strict JSON reader: a mode byte (bit 0 lossy, bit 1 small depth limit), then the text.
for name, text in fixture_texts():
    put("json", name, b"\x00" + text)
for name, text in [
    ("numbers", b'[0,-1,9223372036854775807,-9223372036854775808,9223372036854775808,18446744073709551616,-0,5.0,1e400,1e-400,2.5e-3]'),
    ("escapes", b'{"a":"\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t","a":"last"}'),
    ("bad-utf8", b'"\xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80 \\ud800"'),
    ("deep", b"[" * 130 + b"]" * 130),
    ("bom", b'\xef\xbb\xbf{}'),
]:
    put("json", name, b"\x00" + text)
    put("json", name + "-lossy", b"\x01" + text)
put("json", "depth-limit", b"\x0e" + b'[[[[{"a":[1]}]]]]')

# Client frames and answer bodies.
for name, text in fixture_texts():
    put("lcu_frame", name, text)
frames = {
    "phase": [8, "OnJsonApiEvent", {"uri": "/lol-gameflow/v1/gameflow-phase", "eventType": "Update", "data": "ChampSelect"}],
    "session": [8, "OnJsonApiEvent", {"uri": "/lol-gameflow/v1/session", "eventType": "Update", "data": {"gameData": {"queue": {"id": 420}, "isCustomGame": False}}}],
    "pickable": [8, "OnJsonApiEvent", {"uri": "/lol-champ-select/v1/pickable-champion-ids", "eventType": "Update", "data": [1, 103, 157]}],
    "deleted": [8, "OnJsonApiEvent", {"uri": "/lol-champ-select/v1/session", "eventType": "Delete", "data": None}],
    "identity": {"puuid": "p-1", "gameName": "Name", "tagLine": "EUW"},
    "region": {"region": "EUW", "locale": "es_ES"},
}
for name, value in frames.items():
    put("lcu_frame", name, json.dumps(value, separators=(",", ":"), ensure_ascii=False))

# Page calls through the bridge: message NUL page address NUL window label.
key = "fuzzkey"
calls = {
    "replay": ("lcu_replay", {}),
    "export": ("save_export", {"contents": '{"profile":{"name":"A"}}'}),
    "session-store": ("session_store", {"token": "eyJhbGciOi.abc.def"}),
    "session-load": ("session_load", {}),
    "tray": ("set_tray_labels", {"show": "Mostrar", "quit": "Salir"}),
    "close": ("set_close_to_tray", {"enabled": True}),
    "runes": ("lcu_import_runes", {"request": {"championName": "Ahri", "primaryStyleId": 8100, "subStyleId": 8300, "perkIds": [8112, 8139, 8138, 8135, 8345, 8347, 5008, 5008, 5002]}}),
    "items": ("lcu_import_items", {"request": {"championId": 103, "championName": "Ahri", "blocks": [{"name": "Start", "itemIds": [1056, 2003]}]}}),
    "identity": ("lcu_local_identity", {}),
    "listen": ("plugin:event|listen", {"event": "fuzz", "handler": 7}),
    "unlisten": ("plugin:event|unlisten", {"event": "fuzz", "eventId": 1}),
    "emit": ("plugin:event|emit", {"event": "lcu-event", "payload": {"kind": "status"}}),
    "autostart": ("plugin:autostart|is_enabled", {}),
    "updater": ("plugin:updater|download", {"onEvent": "__CHANNEL__:3"}),
    "restart": ("plugin:process|restart", {}),
    "unknown": ("no_such_command", {}),
}
for i, (name, (cmd, args)) in enumerate(calls.items(), start=1):
    text = json.dumps({"id": i, "cmd": cmd, "args": args, "key": key}, separators=(",", ":"))
    put("page_message", name, text)
put("page_message", "wrong-key", '{"id":1,"cmd":"lcu_replay","args":{},"key":"other"}')
put("page_message", "other-page", joined('{"id":1,"cmd":"lcu_replay","key":"fuzzkey"}', "https://example.invalid/", "main"))
put("page_message", "other-window", joined('{"id":1,"cmd":"plugin:event|listen","args":{"event":"a","handler":1},"key":"fuzzkey"}', "larkspiral://localhost/guide", "second"))

# Export texts.
for name, text in [
    ("profile", '{"version":1,"profile":{"name":"Ahri main","roles":["mid","support"]},"history":[{"at":1765700000,"pick":103}]}'),
    ("numbers", '[1.5e300,-0,18446744073709551616,1e-400]'),
    ("nested", "[" * 127 + "]" * 127),
    ("text", ' "\\u00f1and\\u00fa" '),
]:
    put("export", name, text)

# Update signatures: a key pair and signatures made here.
with tempfile.TemporaryDirectory() as tmp:
    t = pathlib.Path(tmp)
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", t / "sk.pem"], check=True)
    der = subprocess.run(["openssl", "pkey", "-in", t / "sk.pem", "-pubout", "-outform", "DER"],
                         check=True, capture_output=True).stdout
    pk = der[-32:]
    key_id = bytes.fromhex("3a835dd985c5f199")

    def sign(data):
        (t / "m").write_bytes(data)
        return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", t / "sk.pem", "-rawin", "-in", t / "m"],
                              check=True, capture_output=True).stdout

    pub_file = "untrusted comment: minisign public key 99F1C585D95D833A\n" + base64.b64encode(b"Ed" + key_id + pk).decode() + "\n"
    package = b"\x7fELF larkspiral 0.2.0 package bytes\n"
    for name, prehashed in [("prehashed", True), ("plain", False)]:
        signed = hashlib.blake2b(package).digest() if prehashed else package
        sig = sign(signed)
        trusted = "timestamp:1765700000\tfile:larkspiral-0.2.0.AppImage\thashed"
        global_sig = sign(sig + trusted.encode())
        sig_file = ("untrusted comment: signature from minisign secret key\n" +
                    base64.b64encode((b"ED" if prehashed else b"Ed") + key_id + sig).decode() + "\n" +
                    "trusted comment: " + trusted + "\n" + base64.b64encode(global_sig).decode() + "\n")
        put("minisign", name, joined(pub_file, sig_file, package))
        put("minisign", name + "-settings", joined(base64.b64encode(pub_file.encode()).decode(),
                                                   base64.b64encode(sig_file.encode()).decode(), package))
    put("minisign", "crlf", joined(pub_file.replace("\n", "\r\n"), "untrusted comment: x\r\nRUQ=\r\ntrusted comment: \r\n\r\n", b""))

# Update manifests.
for name, text in [
    ("top-level", '{"version":"0.2.0","notes":"Fixes","pub_date":"2026-12-01T10:00:00.5+01:00","url":"https://p/a.AppImage","signature":"c2ln"}'),
    ("platforms", '{"version":"1.0.0-rc.1+build.7","platforms":{"linux-x86_64":{"url":"https://p/plain","signature":"s"},"linux-x86_64-appimage":{"url":"https://p/appimage","signature":"s"},"windows-x86_64":{"url":"https://p/w.exe","signature":"s"}}}'),
    ("leap-day", '{"version":"0.2.0","pub_date":"2028-02-29T23:59:60Z","url":"u","signature":"s"}'),
    ("versions", "1.0.0-alpha.1\x001.0.0-alpha.beta"),
    ("endpoint", "https://api.larkspiral.invalid/update/{{target}}-{{arch}}/%7B%7Bcurrent_version%7D%7D?b={{bundle_type}}\x000.1.0"),
]:
    put("manifest", name, text)

# Request paths for the host's own files.
for i, text in enumerate(["/", "", "/index.html", "/assets/index.js", "/guide/", "about", "/assets/broken.js",
                          "%2Fassets%2Findex.css", "/a\\b/./c/../NOTICES.txt", "//guide//index", "%zz%4", "/%00.html"]):
    put("asset_path", f"path-{i}", text)

# Lockfiles and command lines.
for name, text in [
    ("lockfile", "LeagueClient:12345:54321:pAsSw0rd-_x:https"),
    ("lockfile-space", "  LeagueClient:1:+0065535:p:https\r\n"),
    ("cmdline", joined("C:\\Riot Games\\League of Legends\\LeagueClientUx.exe", "--riotclient-auth-token=x",
                       "--app-port=54321", "--remoting-auth-token=tok3n", "--remoting-auth-token=", "--locale=es_ES")),
    ("cmdline-linux", joined("/home/u/.wine/drive_c/Riot Games/League of Legends/leagueclientux", "--app-port=00080", "--remoting-auth-token=\xff")),
    ("wine-path", "D:\\Games\\Riot Games\\League of Legends"),
]:
    put("discovery", name, text)

# Rune pages: request NUL page list NUL inventory.
request = '{"championName":"Ahri","primaryStyleId":8100,"subStyleId":8300,"perkIds":[8112,8139,8138,8135,8345,8347,5008,5008,5002],"replacePageId":null}'
pages = ('[{"id":11,"name":"Mine","isDeletable":true,"lastModified":7},'
         '{"id":12,"name":"Larkspiral: Zed","isDeletable":true,"lastModified":3},'
         '{"id":50,"name":"Default","isDeletable":false,"lastModified":0}]')
put("rune_page", "full", joined(request, pages, '{"ownedPageCount":2}'))
put("rune_page", "array-form", joined('["  Nunu & Willump\\u0007 the long name", 8000, 8400, [1,2,3], 12]', "[[11,\"Larkspiral: Nunu & Willum\",true,1]]", '[1]'))
put("rune_page", "confirm", joined('{"championName":"Kai\'Sa","primaryStyleId":8000,"subStyleId":8200,"perkIds":[1,2,3,4,5,6,7,8,9],"replacePageId":11}', pages, '{"ownedPageCount":3}'))

# Item sets: request NUL the client's document NUL current summoner.
items_request = '{"championId":103,"championName":"Ahri","blocks":[{"name":"Start","itemIds":[1056,2003,2003]},{"name":"Core","itemIds":[6655,3020,4645]}]}'
document = ('{"accountId":7,"timestamp":1.5,"itemSets":[{"associatedChampions":[63],"title":"LS \u00b7 Brand","uid":"b"},'
            '{"associatedChampions":[103],"title":"LS \u00b7 Ahri","uid":"old"},7,{"title":"Mine","associatedChampions":[103]}]}')
put("item_set", "merge", joined(items_request, document, '{"puuid":"p","summonerId":42,"accountId":1}'))
put("item_set", "array-form", joined('[238,"Zed",[["All",[3142]]]]', '{"itemSets":[]}', '{"summonerId":18446744073709551615}'))
put("item_set", "no-list", joined(items_request, '{"itemSets":null}', '{}'))
