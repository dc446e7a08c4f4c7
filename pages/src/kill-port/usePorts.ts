import { useCallback, useEffect, useRef, useState } from "react";
import { call_native_command } from "../bridge.ts";
import type { PortEntry } from "./ports.ts";

/**
 * The listening ports, loaded at mount, each time the window is shown and
 * when asked, with the error on show (shared with the kill flow, which also
 * sets and clears it).
 */
export function usePorts() {
  const [ports, setPorts] = useState<readonly PortEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [errorText, setErrorText] = useState("");
  const loadedAtMount = useRef(false);
  // Loads may overlap (Refresh beside the reload after a kill), so count them.
  const running = useRef(0);

  // Never rejects: a failure is shown and logged, and the old list kept.
  const loadPorts = useCallback(async (): Promise<void> => {
    running.current += 1;
    setLoading(true);
    setErrorText("");
    try {
      const answer = await call_native_command<PortEntry[]>("list_ports");
      // The command always answers an array; anything else would break the
      // render, so it counts as an empty list.
      setPorts(Array.isArray(answer) ? answer : []);
    } catch (error) {
      console.error("LIST PORTS ERROR:", error);
      setErrorText(String(error));
    } finally {
      running.current -= 1;
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    // Once per mounted view, also under StrictMode's second effect run.
    if (loadedAtMount.current) return;
    loadedAtMount.current = true;
    void loadPorts();
  }, [loadPorts]);

  useEffect(() => {
    // The window is created hidden and only hidden again when closed, so a
    // list loaded at start would be hours old when the shortcut shows it.
    function reloadWhenShown() {
      if (document.visibilityState === "visible" && running.current === 0) void loadPorts();
    }
    document.addEventListener("visibilitychange", reloadWhenShown);
    return () => document.removeEventListener("visibilitychange", reloadWhenShown);
  }, [loadPorts]);

  return { ports, loading, errorText, setErrorText, loadPorts };
}
