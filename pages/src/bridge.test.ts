import { afterEach, describe, expect, it, vi } from "vitest";
import {
  call_native_command,
  current_window_label,
  listen_native_event,
  type PlovetHost,
} from "./bridge.ts";

// A stand-in for what the native shell injects. Callbacks are kept so a test
// can play the native side and deliver an event.
function installHost(invoke: PlovetHost["invoke"], windowLabel = "main") {
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const host = {
    invoke: vi.fn(invoke),
    windowLabel,
    registerCallback: vi.fn((fn: (message: unknown) => void) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    }),
    unregisterCallback: vi.fn((id: number) => {
      callbacks.delete(id);
    }),
  };
  window.__PLOVET__ = host;
  return { host, callbacks };
}

afterEach(() => {
  delete window.__PLOVET__;
});

describe("call_native_command", () => {
  it("forwards the name and args, and resolves with the result", async () => {
    const { host } = installHost(async () => ({ killed: 1 }));

    await expect(call_native_command("kill_port", { port: 8080 })).resolves.toEqual({ killed: 1 });
    await call_native_command("list_ports");

    expect(host.invoke.mock.calls).toEqual([
      ["kill_port", { port: 8080 }],
      ["list_ports", {}],
    ]);
  });

  it.each([
    ["a string error", "port 8080 is not in use"],
    ["an object error", { code: 13 }],
  ])("passes %s through unchanged", async (_, error) => {
    installHost(() => Promise.reject(error));
    await expect(call_native_command("kill_port", { port: 8080 })).rejects.toBe(error);
  });

  const cycle: Record<string, unknown> = {};
  cycle.self = cycle;
  let deep: unknown[] = [];
  for (let i = 0; i < 50_000; i++) deep = [deep];

  it.each([
    ["a BigInt", { value: 1n }, /^Command list_ports cannot be sent: TypeError/],
    ["a cycle", { value: cycle }, /^Command list_ports cannot be sent: TypeError/],
    ["nesting 50,000 deep", { value: deep }, /^Command list_ports cannot be sent: RangeError/],
  ])("rejects arguments holding %s without calling the shell", async (_, args, error) => {
    const { host } = installHost(async () => null);
    await expect(call_native_command("list_ports", args)).rejects.toMatch(error);
    expect(host.invoke).not.toHaveBeenCalled();
  });

  it("rejects when the shell throws instead of answering", async () => {
    installHost(() => {
      throw "the shell is gone";
    });
    await expect(call_native_command("list_ports")).rejects.toBe("the shell is gone");
  });

  it("rejects when there is no native shell", async () => {
    await expect(call_native_command("kill_port")).rejects.toBeTypeOf("string");
  });
});

describe("listen_native_event", () => {
  it("delivers events until unlistened", async () => {
    const { host, callbacks } = installHost(async (cmd) => (cmd === "plugin:event|listen" ? 42 : null));
    const handler = vi.fn();

    const unlisten = await listen_native_event<string>("color-picked", handler);

    const handlerId = host.registerCallback.mock.results[0]!.value as number;
    expect(host.invoke).toHaveBeenLastCalledWith("plugin:event|listen", {
      event: "color-picked",
      target: { kind: "Any" },
      handler: handlerId,
    });

    callbacks.get(handlerId)!({ event: "color-picked", payload: "#ff8800" });
    expect(handler).toHaveBeenCalledWith({ event: "color-picked", payload: "#ff8800" });

    unlisten();
    unlisten();
    expect(host.invoke).toHaveBeenLastCalledWith("plugin:event|unlisten", {
      event: "color-picked",
      eventId: 42,
    });
    expect(host.invoke).toHaveBeenCalledTimes(2);
    expect(host.unregisterCallback).toHaveBeenCalledExactlyOnceWith(handlerId);
  });

  it("drops the callback and rejects when listening fails", async () => {
    const { callbacks } = installHost(() => Promise.reject("no such event"));
    await expect(listen_native_event("color-picked", () => {})).rejects.toBe("no such event");
    expect(callbacks.size).toBe(0);
  });
});

describe("current_window_label", () => {
  it("reads the label from the shell, or gives an empty one without it", () => {
    expect(current_window_label()).toBe("");
    installHost(async () => null, "kill-port");
    expect(current_window_label()).toBe("kill-port");
  });
});
