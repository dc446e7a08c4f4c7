import { useCallback, useEffect, useRef, useState } from "react";
import { call_native_command } from "../bridge.ts";
import type { PortEntry } from "./ports.ts";

/**
 * The listening ports, loaded once at mount and then only when asked, with
 * the error on show (shared with the kill flow, which also sets and clears it).
 */
export function usePorts() {
  const [ports, setPorts] = useState<readonly PortEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [errorText, setErrorText] = useState("");
  const loadedAtMount = useRef(false);

  // Never rejects: a failure is shown and logged, and the old list kept.
  const loadPorts = useCallback(async (): Promise<void> => {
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
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    // Once per mounted view, also under StrictMode's second effect run.
    if (loadedAtMount.current) return;
    loadedAtMount.current = true;
    void loadPorts();
  }, [loadPorts]);

  return { ports, loading, errorText, setErrorText, loadPorts };
}
