import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

// Tells React that updates in this file are wrapped in act().
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  delete window.__PLOVET__;
  document.body.innerHTML = "";
  vi.resetModules();
});

describe("page start", () => {
  it.each([
    ["a kill-port window", "kill-port", "KillPortView", "Kill Port"],
    ["a plain browser", undefined, "MainView", "Plovet"],
  ])("%s mounts %s into #root", async (_, label, viewName, heading) => {
    if (label !== undefined) {
      window.__PLOVET__ = {
        invoke: async () => null,
        windowLabel: label,
        registerCallback: () => 0,
        unregisterCallback: () => {},
      };
    }
    document.body.innerHTML = `<div id="root"></div>`;

    await act(async () => {
      await import("./main.tsx");
    });

    const view = document.querySelector("#root > [data-view]");
    expect(view?.getAttribute("data-view")).toBe(viewName);
    expect(view?.querySelector("h1")?.textContent).toBe(heading);
  });
});
