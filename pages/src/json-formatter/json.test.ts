import { describe, expect, it } from "vitest";
import { isValidJson, readSearchable, rewriteJson } from "./json.ts";

// Deeper than JSON.stringify can recurse; V8's JSON.parse still reads it.
const DEEP = "[".repeat(100_000) + "]".repeat(100_000);

describe("rewriteJson", () => {
  it.each([
    ["literal null", "null", "null", "null"],
    ["literal false", " false\n", "false", "false"],
    ["integer-like keys first, then the rest in order of appearance", '{"b":1,"a":2,"10":3,"2":4}', '{"2":4,"10":3,"b":1,"a":2}', '{\n  "2": 4,\n  "10": 3,\n  "b": 1,\n  "a": 2\n}'],
    ["a repeated key keeps its first place and its last value", '{"a":1,"b":0,"a":2}', '{"a":2,"b":0}', '{\n  "a": 2,\n  "b": 0\n}'],
    ["a number beyond double range", "1e400", "null", "null"],
    ["numbers in shortest round-trip form", "[1.0, 1e2, 0.5, 1e21, -0, 12345678901234567890]", "[1,100,0.5,1e+21,0,12345678901234567000]", "[\n  1,\n  100,\n  0.5,\n  1e+21,\n  0,\n  12345678901234567000\n]"],
    ["strings re-escaped", '"\\u0001\\/\\u00e9\\ud800\\t\\""', '"\\u0001/é\\ud800\\t\\""', '"\\u0001/é\\ud800\\t\\""'],
    ["nesting, empty array and empty object", '{"a":[1,{"b":[]}],"c":{}}', '{"a":[1,{"b":[]}],"c":{}}', '{\n  "a": [\n    1,\n    {\n      "b": []\n    }\n  ],\n  "c": {}\n}'],
  ])("%s", (_, input, compact, indented) => {
    expect(rewriteJson(input, "compact")).toBe(compact);
    expect(rewriteJson(input, "indented")).toBe(indented);
  });

  it.each([
    ["a trailing comma", "[1, 2,]"],
    ["single quotes", "{'a':1}"],
    ["a comment", "// note\n{}"],
    ["a leading byte-order mark", "\uFEFF{}"],
    ["no text at all", ""],
    ["nesting too deep to write back", DEEP],
  ])("gives nothing for %s", (_, input) => {
    expect(rewriteJson(input, "compact")).toBeUndefined();
    expect(rewriteJson(input, "indented")).toBeUndefined();
  });
});

describe("isValidJson", () => {
  it.each([
    ["null", true],
    ["1e400", true],
    ['{"a":1,"a":2}', true],
    ["[1, 2,]", false],
    ["{'a':1}", false],
    ["\uFEFF1", false],
  ])("%j is valid: %s", (input, valid) => {
    expect(isValidJson(input)).toBe(valid);
  });
});

describe("readSearchable", () => {
  it.each([
    ["false", false],
    ["0", 0],
    ['""', ""],
    ['{"a":[1]}', { a: [1] }],
  ])("reads %j", (input, value) => {
    expect(readSearchable(input)).toEqual(value);
  });

  it.each([
    ["the literal null", "null"],
    ["text that is not JSON", "{'a':1}"],
    ["nesting too deep to write back", DEEP],
  ])("gives nothing for %s", (_, input) => {
    expect(readSearchable(input)).toBeUndefined();
  });
});
