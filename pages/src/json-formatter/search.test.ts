import { describe, expect, it } from "vitest";
import type { JsonValue } from "./json.ts";
import { matchCountText, searchJson } from "./search.ts";

// [path, value text] pairs, the shape the view lists them in.
function search(json: string, needle: string): [string, string][] {
  return searchJson(JSON.parse(json) as JsonValue, needle).map((hit) => [hit.path, hit.value]);
}

describe("searchJson", () => {
  it.each<[string, string, string, [string, string][]]>([
    ["a top-level scalar has the empty path", "5", "5", [["", "5"]]],
    ["keys are compared without case", '{"Name":"x"}', "NAME", [["Name", "x"]]],
    ["a key and its value both matching give two hits", '{"name":"name"}', "name", [["name", "name"], ["name", "name"]]],
    ["a matched key carries its array's elements", '{"users":[1,2]}', "users", [["users", "[1,2]"], ["users[0]", "1"], ["users[1]", "2"]]],
    [
      "a matched key carries array elements but not members below it",
      '{"obj":{"x":[1, 2],"y":"s"}}',
      "obj",
      [["obj", '{"x":[1,2],"y":"s"}'], ["obj.x[0]", "1"], ["obj.x[1]", "2"]],
    ],
    ["blanks in the search text are part of it", '{"k":"a b","j":"b a"}', " a", [["j", "b a"]]],
    ["paths through objects and arrays", '[{"a":[["x"]]}]', "X", [["[0].a[0][0]", "x"]]],
    ["paths through nested objects", '{"user":{"name":"Ann"}}', "ann", [["user.name", "Ann"]]],
    ["keys with full stops are not escaped", '{"a.b":{"c":1}}', "c", [["a.b.c", "1"]]],
    ["an object below the empty key is not at the top", '{"":{"a":1}}', "a", [[".a", "1"]]],
    ["null elements are compared as null", '[null,"nul"]', "null", [["[0]", "null"]]],
    ["literals are compared as their text", '{"k":true}', "TRUE", [["k", "true"]]],
    ["numbers are compared in shortest form", '{"n":1.50}', "1.50", []],
    ["numbers are shown in shortest form", '{"n":1.50}', "1.5", [["n", "1.5"]]],
    ["members come in property order", '{"b":"x","2":"x"}', "x", [["2", "x"], ["b", "x"]]],
    ["no match", '{"a":{"b":[1]}}', "zzz", []],
    ["a search of blanks finds nothing", '{" ":" "}', "   ", []],
  ])("%s", (_, json, needle, hits) => {
    expect(search(json, needle)).toEqual(hits);
  });

  it("keeps the first 50 hits in document order", () => {
    const json = JSON.stringify({ list: Array.from({ length: 60 }, (_, i) => `x${i}`) });
    const hits = search(json, "x");
    expect(hits).toHaveLength(50);
    expect(hits[0]).toEqual(["list[0]", "x0"]);
    expect(hits[49]).toEqual(["list[49]", "x49"]);
  });

  describe("on values nested deeper than the engine's stack", () => {
    let deep: JsonValue = "needle";
    for (let i = 0; i < 100_000; i++) deep = [deep];

    it("walks down to the innermost value", () => {
      const hits = searchJson(deep, "needle");
      expect(hits).toEqual([{ path: "[0]".repeat(100_000), value: "needle" }]);
    });

    it("finds nothing rather than failing when a match cannot be written as JSON", () => {
      expect(searchJson({ deep }, "deep")).toEqual([]);
    });
  });
});

describe("matchCountText", () => {
  it.each([
    [0, "No matches"],
    [1, "1 match"],
    [7, "7 matches"],
    [49, "49 matches"],
    [50, "50+ matches"],
  ])("%i hits read %j", (count, text) => {
    expect(matchCountText(count)).toBe(text);
  });
});
