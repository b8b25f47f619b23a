"""Each request of the tree is open to its role and the roles above, and to no other: as the table under /routes says."""

import contextlib
import pathlib
import socket
import tempfile
import time
import unittest

from host import PATIENCE, Host
from rest import EventStream, RestClient, references

ROLES = ["viewer", "operator", "engineer", "administrator"]
ABSENT = "nowhere"
ASSEMBLY = "registerAssembly-0"
ARGUMENTS = ("--https", "127.0.0.1:0", "--enable", "AsciiTcp", "--param", "AsciiTcp.port=0")  # all resources

# The values of keys, so that GET finds a document. Changes are sent with a body that is no JSON, or to an absent object.
VALUES = {":protocol": "ModbusTcp", ":registerAssembly": ASSEMBLY, ":device": "0", ":port": "0", ":id": "0", ":rel": "controls"}


def bearer(token):
    return {"Authorization": f"Bearer {token}"} if token else {}


def path_of(route):
    """A path of a route. No request of this test changes the object there."""
    return "/".join(VALUES.get(part, ABSENT) if part.startswith(":") else part for part in route.split("/"))


class TokensOfEachRole:
    """A host with a token for each role: `tokens["viewer"]`, and None for a caller without any."""

    def __enter__(self):
        with contextlib.ExitStack() as stack:
            self.host = stack.enter_context(Host(*ARGUMENTS))
            self.rest = stack.enter_context(RestClient(self.host.http_port))
            self.tokens = {None: None}
            for role in reversed(ROLES):  # the first token closes the service
                made = self.rest.post("/tokens", {"name": f"the {role}", "role": role}, **bearer(self.tokens.get("administrator")))
                assert made.status == 201, made.text
                self.tokens[role] = made.json["token"]
            self.stack = stack.pop_all()
        return self

    def __exit__(self, *what):
        return self.stack.__exit__(*what)

    def send(self, role, method, path, body=None, **headers):
        return self.rest.send(method, path, body, **bearer(self.tokens[role]), **headers)


class Roles(unittest.TestCase):
    def rank(self, role):
        return ROLES.index(role) if role in ROLES else -1

    def refusal(self, answer):
        """401, 403 or None: whether the gatekeeper has refused the request."""
        if answer.status == 401 and answer.headers["WWW-Authenticate"] == "Bearer":
            return 401
        if answer.status == 403 and answer.json["detail"].startswith("This needs the role "):
            return 403
        return None

    def test_each_request_asks_for_its_role(self):
        with TokensOfEachRole() as service:
            routes = service.send("viewer", "GET", "/routes").json["routes"]
            self.assertGreater(len(routes), 40)
            for route in routes:
                path = path_of(route["path"])
                body = "{" if route["method"] in ("PUT", "PATCH", "POST") else None
                for method in {"GET": ["GET", "HEAD"]}.get(route["method"], [route["method"]]):
                    for role in service.tokens:
                        answer = service.send(role, method, path, body, Accept="application/hal+json")
                        what = (role, method, path, answer.status, answer.text)
                        if self.rank(role) >= self.rank(route["role"]):
                            self.assertNotIn("The table of routes does not name", answer.text, what)
                            self.assertIsNone(self.refusal(answer) if method != "HEAD" else None, what)
                            if method == "HEAD" and route["role"] != "none":
                                self.assertNotIn(answer.status, (401, 403), what)
                        else:
                            self.assertEqual(answer.status, 403 if role else 401, what)
                        if method != "HEAD" and self.refusal(answer) == 403:
                            self.assertEqual(answer.json["detail"],
                                             f"This needs the role {route['role']}; token 'the {role}' has the role {role}.")

    def test_the_table_and_the_resources_name_the_same_requests(self):
        with TokensOfEachRole() as service:
            routes = service.send("viewer", "GET", "/routes").json["routes"]
            named = {(route["method"], path_of(route["path"])) for route in routes}
            offered = set()
            for path in {path for _, path in named}:
                answer = service.send("viewer", "OPTIONS", path)
                self.assertEqual(answer.status, 204, (path, answer.text))
                offered |= {(method, path) for method in answer.headers["Allow"].split(", ")}
            offered = {one for one in offered if one[0] not in ("HEAD", "OPTIONS")}
            self.assertEqual(named - offered, set(), "a line of the table without a resource")
            self.assertEqual(offered - named, set(), "a resource that is not in the table")
            self.assertNotIn("The table of routes does not name", service.host.log())

    def test_the_page_on_security_has_the_table(self):
        page = (pathlib.Path(__file__).resolve().parents[2] / "docs/security.md").read_text(encoding="utf-8")
        with Host(modbus=False) as host, RestClient(host.http_port) as rest:
            for route in rest.get("/routes").json["routes"]:
                self.assertIn(f"| {route['method']} | `{route['path']}` | {route['role']} | {route['description']} |\n", page)

    def test_the_walk_of_a_viewer_meets_no_document_that_the_table_denies(self):
        with TokensOfEachRole() as service:
            seen, waiting = set(), ["/"]
            while waiting:
                path = waiting.pop()
                if path in seen or path == "/events":
                    continue
                seen.add(path)
                answer = service.send("viewer", "GET", path, Accept="application/hal+json")
                if answer.status == 403:
                    self.assertIn(path.split("/")[1], ("tokens", "users", "sessions", "audit", "log"), answer.text)
                elif answer.type.startswith("application/hal+json"):
                    self.assertEqual(answer.status, 200, path)
                    waiting += self.paths_in(answer.json)
            self.assertIn(f"/controls/ModbusTcp/registerAssemblies/{ASSEMBLY}", seen)

    def paths_in(self, document):
        paths = [link["href"] for _, link in references(document.get("_links", {})) if not link.get("templated")]
        for _, inner in references(document.get("_embedded", {})):
            paths += self.paths_in(inner)
        return paths

    def test_options_and_unknown_paths_are_for_callers(self):
        with TokensOfEachRole() as service:
            for role in service.tokens:
                self.assertEqual(service.send(role, "OPTIONS", "/controls/ModbusTcp").status, 204 if role else 401)
                self.assertEqual(service.send(role, "OPTIONS", "*").status, 204 if role else 401)
                self.assertEqual(service.send(role, "GET", "/nowhere").status, 404 if role else 401)
                self.assertEqual(service.send(role, "DELETE", "/problems").status, 405 if role else 401)

    def test_escapes_and_empty_segments_open_nothing(self):
        with TokensOfEachRole() as service:
            for path in ("/%74okens", "/%74oken%73/a", "/tokens?schema=true", "http://127.0.0.1/tokens"):
                self.assertEqual(service.send("engineer", "GET", path).status, 403, path)
                self.assertEqual(service.send(None, "GET", path).status, 401, path)
            for path in ("//tokens", "/tokens/", "/./tokens", "/health/../tokens", "/health/%2e%2e/tokens", "/health;/tokens",
                         "/TOKENS", "/tokens#a", "/health%2F..%2Ftokens"):
                self.assertIn(service.send("engineer", "GET", path).status, (400, 404), path)
                self.assertEqual(service.send(None, "GET", path).status, 401, path)


class Tokens(unittest.TestCase):
    def test_a_loopback_service_is_open_until_the_first_token(self):
        with Host(modbus=False) as host, RestClient(host.http_port) as rest:
            self.assertEqual(rest.get("/problems").status, 200)
            token = rest.post("/tokens", {"name": "a", "role": "administrator"}).json["token"]
            self.assertEqual(rest.get("/problems").status, 401)
            self.assertEqual(rest.get("/health").status, 200)
            self.assertEqual(rest.send("DELETE", "/tokens/a", **bearer(token)).status, 204)
            self.assertEqual(rest.get("/problems").status, 200, "the last token is gone")

    def test_tokens_outlive_the_host(self):
        with tempfile.TemporaryDirectory() as folder:
            with Host(modbus=False, data=folder) as host, RestClient(host.http_port) as rest:
                token = rest.post("/tokens", {"name": "a", "role": "administrator"}).json["token"]
                rest.get("/problems", **bearer(token))
            for file in pathlib.Path(folder).iterdir():
                self.assertNotIn(token.encode(), file.read_bytes(), file)
            self.assertEqual((pathlib.Path(folder) / "security.zpset").stat().st_mode & 0o777, 0o600)
            with Host(modbus=False, data=folder) as host, RestClient(host.http_port) as rest:
                self.assertEqual(rest.get("/problems").status, 401)
                shown = rest.get("/tokens/a", **bearer(token))
                self.assertEqual(shown.status, 200)
                self.assertIsNotNone(shown.json["lastUse"])
                self.assertNotIn(token, host.log())

    def test_a_revoked_token_ends_at_once_with_its_streams(self):
        with TokensOfEachRole() as service:
            port = service.host.http_port
            with EventStream(port, "/events", **bearer(service.tokens["viewer"])) as events, \
                    EventStream(port, "/events", **bearer(service.tokens["operator"])) as others:
                begin = time.monotonic()
                self.assertEqual(service.send("administrator", "DELETE", "/tokens/the%20viewer").status, 204)
                while events.response.readline():
                    pass
                self.assertLess(time.monotonic() - begin, 10, "before the next comment")
                self.assertEqual(service.send("viewer", "GET", "/problems").status, 401)
                self.assertEqual(others.next()["path"], "/tokens", "the stream of another token goes on")

    def test_a_token_beyond_its_end_is_refused(self):
        with Host(modbus=False) as host, RestClient(host.http_port) as rest:
            administrator = rest.post("/tokens", {"name": "a", "role": "administrator"}).json["token"]
            end = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 2))
            short = rest.post("/tokens", {"name": "b", "role": "viewer", "end": end}, **bearer(administrator))
            self.assertEqual((short.status, short.json["end"]), (201, end))
            deadline = time.monotonic() + PATIENCE
            while rest.get("/problems", **bearer(short.json["token"])).status == 200 and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(rest.get("/problems", **bearer(short.json["token"])).status, 401)
            self.assertTrue(rest.get("/tokens/b", **bearer(administrator)).json["ended"])

    def test_a_damaged_archive_lets_nothing_in(self):
        with tempfile.TemporaryDirectory() as folder:
            with Host(modbus=False, data=folder) as host, RestClient(host.http_port) as rest:
                token = rest.post("/tokens", {"name": "a", "role": "administrator"}).json["token"]
            archive = pathlib.Path(folder) / "security.zpset"
            damaged = b"x" * archive.stat().st_size
            archive.write_bytes(damaged)
            with Host(modbus=False, data=folder) as host, RestClient(host.http_port) as rest:
                self.assertEqual(rest.get("/problems").status, 401)
                self.assertEqual(rest.get("/problems", **bearer(token)).status, 401)
                self.assertEqual(rest.get("/health").status, 200)
                host.wait_for_log("The tokens of programs cannot be read, so none is accepted: ")
            self.assertEqual(archive.read_bytes(), damaged, "kept for a repair")

    def test_tokens_in_addresses_are_refused_and_not_logged(self):
        secret = "zc_0123456789abcdefghijklmnopqrstuvwxyz0123456"
        with Host("--log", "info", modbus=False) as host, RestClient(host.http_port) as rest:
            for path in (f"/problems?token={secret}", f"/problems?a=b&access_token={secret}", f"/health?%74oken={secret}",
                         f"http://{secret}@127.0.0.1/problems", f"http://a:{secret}@127.0.0.1/problems"):
                answer = rest.get(path)
                self.assertEqual(answer.status, 400, path)
                self.assertIn("can be read in logs", answer.json["detail"])
                self.assertNotIn(secret, answer.text)
        self.assertNotIn(secret, host.log())

    def test_a_token_file_that_others_can_read_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            file = pathlib.Path(folder) / "token"
            file.touch(0o644)
            file.write_text("0123456789abcdef\n", encoding="ascii")
            host = Host("--token", file, modbus=False, wait=False)
            host.expected_status = 2
            with host:
                host.process.wait(timeout=PATIENCE)
        self.assertIn(f"zucontrol-host: option '--token': others can read or change {file}: take that right away with chmod 600 "
                      f"{file}, and replace the token if they may have read it", host.log())

    def test_the_body_of_a_refused_request_is_not_read(self):
        with TokensOfEachRole() as service:
            with socket.create_connection(("127.0.0.1", service.host.http_port), timeout=PATIENCE) as client:
                client.sendall(f"PUT /jobs/a HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer {service.tokens['viewer']}\r\n"
                               "Content-Length: 1000000\r\nExpect: 100-continue\r\n\r\n".encode())
                self.assertTrue(client.recv(4096).startswith(b"HTTP/1.1 403 Forbidden\r\n"))


if __name__ == "__main__":
    unittest.main()
