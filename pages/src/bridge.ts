// The one module through which views reach the native side.
//
// Before any page script runs, the native shell injects `window.__PLOVET__`
// into every Plovet window. Views never touch that object directly: they go
// through the three functions below, so the wire format of commands and
// events lives in one place.

/** What the native shell injects as `window.__PLOVET__`. */
export interface PlovetHost {
  /**
   * Runs a native command. Resolves with the command's JSON result and
   * rejects with its error value (a string for Plovet's own commands).
   */
  invoke(cmd: string, args: object): Promise<unknown>;
  /** Label of the window showing this page, e.g. "main" or "kill-port". */
  windowLabel: string;
  /**
   * Keeps `fn` so the native side can call it later; returns the id by which
   * the native side refers to it.
   */
  registerCallback(fn: (message: unknown) => void): number;
  /** Forgets a callback kept by `registerCallback`. */
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    /** Absent when the page is opened in a plain browser. */
    __PLOVET__?: PlovetHost;
  }
}

/** An event as the native side delivers it to a listener. */
export interface NativeEvent<T> {
  payload: T;
}

const NO_HOST = "Plovet native bridge is not available";

// Looked up on every call rather than once at import time, so that the
// object the shell (or a test) installs is always the one used.
function host(): PlovetHost | undefined {
  return typeof window === "undefined" ? undefined : window.__PLOVET__;
}

/**
 * Runs the native command `name` with `args` and resolves with its result.
 * A rejection carries the native error value unchanged.
 */
export function call_native_command<T>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const h = host();
  if (!h) return Promise.reject(NO_HOST);
  // The shell's injected bridge already refuses arguments that cannot be
  // written as JSON (a BigInt, a cycle, deep nesting) with a text of this same
  // form, so such a call never crosses. Checked here too, so that it settles
  // at once whatever host is installed, also one that only passes calls on,
  // as the page tests' stand-in does.
  try {
    JSON.stringify(args);
  } catch (err) {
    return Promise.reject(`Command ${name} cannot be sent: ${String(err)}`);
  }
  try {
    return Promise.resolve(h.invoke(name, args)) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

/**
 * Calls `handler` for every `event` the native side emits, to any window.
 * Resolves with a function that stops listening.
 */
export async function listen_native_event<T>(
  event: string,
  handler: (e: NativeEvent<T>) => void,
): Promise<() => void> {
  const h = host();
  if (!h) throw NO_HOST;

  const handlerId = h.registerCallback((message) => handler(message as NativeEvent<T>));
  let eventId: number;
  try {
    eventId = (await h.invoke("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: handlerId,
    })) as number;
  } catch (err) {
    h.unregisterCallback(handlerId);
    throw err;
  }

  let listening = true;
  return () => {
    // React may run an effect's cleanup more than once; only the first counts.
    if (!listening) return;
    listening = false;
    h.unregisterCallback(handlerId);
    // Nothing useful can be done if this fails (the window is usually closing),
    // and an unhandled rejection would only add noise to the console.
    h.invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** Label of the window showing this page, or "" outside the native shell. */
export function current_window_label(): string {
  return host()?.windowLabel ?? "";
}
