"""Configuration over REST, against the real host: the effects of changes, and the state after a refused change."""

import pathlib
import socket
import tempfile
import unittest

from host import Host, run_host, wait_until
from modbus import ModbusClient, ModbusException, signed
from rest import RestClient, check_hal

MODBUS = "/controls/ModbusTcp"
ASSEMBLY = MODBUS + "/registerAssemblies/registerAssembly-0"


class Configuration(unittest.TestCase):
    def test_a_strict_client_is_told_what_an_update_would_lose(self):
        with Host() as host, RestClient(host.http_port) as rest:
            body = {"foo": 1, "parameters": {"bar": 1}}
            self.assertEqual(rest.put(MODBUS, body).status, 200)
            for lost, detail in (
                    (body, "There is no member 'foo'."),
                    ({"parameters": {"bar": 1}}, "There is no member 'parameters.bar'."),
                    ({"parameters": {"maxClients": 3.0}}, "The value of 'parameters.maxClients' is not of the type integer."),
                    ({"enabled": 1}, "The value of 'enabled' is not of the type boolean.")):
                refused = rest.put(MODBUS, lost, Prefer="handling=strict")
                self.assertEqual((refused.status, refused.json["detail"]), (422, detail))
                self.assertEqual(refused.headers["Preference-Applied"], "handling=strict")
            for path in (MODBUS, "/controls/AsciiTcp", "/controls/hardware/0/digital/0", "/controls/hardware/0/serial/0"):
                for query in ("", "?schema=true"):
                    whole = rest.put(path, rest.get(path + query).text, Prefer="handling=strict")
                    self.assertEqual((whole.status, whole.headers["Preference-Applied"]), (200, "handling=strict"), whole.text)

    READ_ONLY = ["/", "/health", "/problems", "/scanners", "/scanners/0", "/scanners/scanner-0", "/controls", "/controls/hardware",
                 "/controls/hardware/0", "/controls/hardware/metrics", "/controls/hardware/0/digital", "/controls/ModbusTcp/metrics",
                 "/controls/AsciiTcp/outputs", "/controls/ModbusTcp/registerAssemblies/registerAssembly-0", "/controls/ModbusTcp/commands",
                 "/jobs", "/relations", "/metrics"]

    def test_allow_names_the_methods_that_a_resource_takes(self):
        with Host() as host, RestClient(host.http_port) as rest:
            for path in self.READ_ONLY:
                for method in ("OPTIONS", "PUT", "DELETE"):
                    answer = rest.send(method, path, None if method == "OPTIONS" else {})
                    self.assertEqual(answer.status, 204 if method == "OPTIONS" else 405, (method, path))
                    methods = answer.headers["Allow"].split(", ")
                    self.assertEqual(methods[0:2] + methods[-1:], ["GET", "HEAD", "OPTIONS"], path)
                    self.assertFalse({"PUT", "PATCH", "DELETE"} & set(methods), (method, path, methods))
            for path in ("/controls/ModbusTcp", "/controls/hardware/0/digital/1"):
                self.assertEqual(rest.send("OPTIONS", path).headers["Allow"], "GET, HEAD, PUT, PATCH, OPTIONS")
                self.assertEqual(rest.send("DELETE", path).headers["Allow"], "GET, HEAD, PUT, PATCH, OPTIONS")

    def test_the_schema_tells_bounds_and_titles(self):
        with Host() as host, RestClient(host.http_port) as rest:
            document = rest.get(MODBUS + "?schema=true").json
            check_hal(self, document, MODBUS)
            parameters = document["_schema"]["properties"]["parameters"]["properties"]
            self.assertEqual((parameters["maxClients"]["minimum"], parameters["maxClients"]["maximum"]), (1, 512))
            self.assertEqual(parameters["idleTimeout"]["units"], "s")
            self.assertEqual(set(parameters), set(document["parameters"]))
            self.assertNotIn("_schema", rest.get(MODBUS).json)

    def test_a_protocol_is_disabled_and_enabled_again(self):
        with Host() as host, RestClient(host.http_port) as rest:
            self.assertEqual(rest.put(MODBUS, {"enabled": False}).json["enabled"], False)
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", host.modbus_port), timeout=5).close()
            with socket.create_server(("127.0.0.1", 0)) as free:
                port = free.getsockname()[1]
            shown = rest.put(MODBUS, {"enabled": True, "parameters": {"port": port}}).json
            self.assertEqual((shown["enabled"], shown["status"], shown["parameters"]["port"]), (True, 0, port))
            with ModbusClient(port) as client:
                self.assertEqual(client.read(9000, 1), [0])

    def test_a_bad_value_changes_nothing(self):
        with Host() as host, RestClient(host.http_port) as rest:
            before = rest.get(MODBUS)
            for parameters, status, text in (
                    ({"port": 70000}, 422, "70000 is not a whole number in the range of uint16."),
                    ({"maxClients": 4, "port": -1}, 422, None),
                    ({"port": "many"}, 400, None),
                    ({"registerOrder": 7}, 422, None),
                    ({"address": 5}, 400, None)):
                refused = rest.put(MODBUS, {"enabled": False, "parameters": parameters})
                self.assertEqual((refused.status, refused.type), (status, "application/problem+json"), refused.text)
                self.assertEqual(refused.json["status"], status)
                if text is not None:
                    self.assertEqual(refused.json["detail"], text)
                self.assertEqual(rest.get(MODBUS).text, before.text)
            self.assertEqual(rest.put(MODBUS, "{\"enabled\":").status, 400)
            self.assertEqual(rest.get(MODBUS).text, before.text)

    def test_a_failed_start_leaves_nothing_locked(self):
        with socket.create_server(("127.0.0.1", 0)) as taken, Host() as host, RestClient(host.http_port) as rest:
            rest.put(MODBUS, {"enabled": False})
            port = taken.getsockname()[1]
            failed = rest.put(MODBUS, {"enabled": True, "parameters": {"port": port}})
            self.assertEqual(failed.type, "application/problem+json")
            self.assertGreaterEqual(failed.status, 400)
            self.assertIn(str(port), failed.text)
            for client in (rest, RestClient(host.http_port), RestClient(host.http_port)):
                with client:
                    again = client.put(MODBUS, {"enabled": True, "parameters": {"port": 0}})
                    self.assertEqual((again.status, again.json["status"]), (200, 0), again.text)

    def test_blocks_come_move_and_go_and_the_registers_follow(self):
        with Host("--start") as host, RestClient(host.http_port) as rest, ModbusClient(host.modbus_port) as client:
            def height(register):
                return signed(client.read(register, 2))

            def blocks():
                return [(block["type"], block["outputId"]) for block in rest.get(ASSEMBLY).json["blocks"]]

            def call(command, arguments):
                answer = rest.post(f"{ASSEMBLY}/commands/{command}", arguments)
                self.assertEqual(answer.status, 200, answer.text)

            wait_until(lambda: height(170) == 25000, "a measurement")
            standard = blocks()
            call("add", {"blocks": [{"type": "MeasurementValue", "outputId": 300, "dataSource": "profile/zMax"}]})
            self.assertEqual(blocks(), standard + [("MeasurementValue", 300)])
            wait_until(lambda: height(300) == 25000, "the block that was added")

            call("update", {"outputId": 300, "newParams": {"outputId": 310, "dataSource": "profile/points"}})
            self.assertEqual(blocks(), standard + [("MeasurementValue", 310)])
            wait_until(lambda: height(310) > 0 and height(300) == 0, "the block that has moved")

            call("remove", {"outputIdList": [{"outputId": 170}]})
            self.assertNotIn(("Measurement", 170), blocks())
            call("compact", {"startingOutputId": 0})
            self.assertEqual(blocks()[-1], ("MeasurementValue", 182))
            wait_until(lambda: height(182) > 0 and height(310) == 0, "the blocks that have moved together")

    def test_a_block_that_does_not_fit_is_refused_and_the_others_stay(self):
        with Host() as host, RestClient(host.http_port) as rest:
            before = rest.get(ASSEMBLY).text
            for arguments in ({"blocks": [{"type": "NoSuchType", "outputId": 300}]},
                              {"blocks": [{"type": "MeasurementValue", "outputId": 9999, "dataSource": "profile/zMax"}]}):
                rest.post(ASSEMBLY + "/commands/add", arguments)
                self.assertEqual(rest.get(ASSEMBLY).text, before)
            for body in ("[]", "{", {"blocks": 5}, {"blocks": [5]}):
                refused = rest.post(ASSEMBLY + "/commands/add", body)
                self.assertEqual((refused.status, refused.type), (400, "application/problem+json"), refused.text)
                self.assertEqual(rest.get(ASSEMBLY).text, before)
            self.assertEqual(rest.post(ASSEMBLY + "/commands/nothing", {}).status, 404)
            self.assertEqual(rest.put(ASSEMBLY, {}).status, 405)


class Network(unittest.TestCase):
    def test_an_address_for_all_needs_encryption(self):
        status, output, error = run_host("--http", "0.0.0.0:0")
        self.assertEqual((status, output), (2, ""))
        self.assertEqual(error, "zucontrol-host: The REST service does not listen on 0.0.0.0:0 without encryption: give "
                                "--https 0.0.0.0:0 in place of --http, or --insecure as well\n")

    def test_with_a_token_everybody_shows_it(self):
        with tempfile.TemporaryDirectory() as folder:
            token = pathlib.Path(folder) / "token"
            token.touch(0o600)
            token.write_text("correct-horse-battery\n")
            with Host("--http", "0.0.0.0:0", "--insecure", "--token", token) as host, RestClient(host.http_port) as rest:
                self.assertEqual(rest.get("/health").status, 200)
                for headers in ({}, {"Authorization": "Bearer wrong-horse-battery"}):
                    refused = RestClient(host.http_port).get("/controls", **headers)
                    self.assertEqual((refused.status, refused.headers["WWW-Authenticate"]), (401, "Bearer"))
                self.assertEqual(rest.get("/controls", Authorization="Bearer correct-horse-battery").status, 200)

    def test_a_page_from_elsewhere_gets_nothing(self):
        with Host() as host:
            for headers in ({"Host": "evil.example"}, {"Origin": "http://evil.example"}):
                with RestClient(host.http_port) as rest:
                    self.assertEqual(rest.put(MODBUS, {"enabled": False}, **headers).status, 403)
            with RestClient(host.http_port) as rest:
                self.assertEqual(rest.get(MODBUS).json["enabled"], True)

    def test_a_busy_port_is_one_clear_line(self):
        with socket.create_server(("127.0.0.1", 0)) as taken:
            where = f"127.0.0.1:{taken.getsockname()[1]}"
            status, output, error = run_host("--http", where)
            self.assertEqual((status, output), (1, ""))
            self.assertEqual(error, f"zucontrol-host: The REST service cannot listen on {where}: Address already in use\n")


if __name__ == "__main__":
    unittest.main()
