// A stand-in for the `window.__PLOVET__` object that the native shell
// injects, so views run through the real bridge module against a fake
// native side. Commands answer through handlers that a test sets; the
// framework's event commands are played by the fake itself.
import type { PlovetHost } from "../bridge.ts";

type Args = Record<string, unknown>;
/** Answers one command: return a value (or a promise) to resolve, throw to reject. */
export type CommandHandler = (args: Args) => unknown;

export interface FakeHost {
  /** Sets how `command` answers from now on. */
  answer(command: string, handler: CommandHandler): void;
  /** Every call of a program command (not the event commands), in order. */
  readonly calls: ReadonlyArray<readonly [string, Args]>;
  /** Calls of `command` only, as their argument objects. */
  callsOf(command: string): Args[];
  /** Delivers an event to every subscription of that name, as the shell would. */
  emit(event: string, payload: unknown): void;
  /** How many subscriptions to `event` are in place. */
  listenerCount(event: string): number;
}

const LISTEN = "plugin:event|listen";
const UNLISTEN = "plugin:event|unlisten";

export function installFakeHost(windowLabel = "main"): FakeHost {
  const handlers = new Map<string, CommandHandler>();
  const calls: Array<readonly [string, Args]> = [];
  const callbacks = new Map<number, (message: unknown) => void>();
  const subscriptions = new Map<number, { event: string; handler: number }>();
  let nextId = 1;

  function listen(args: Args): number {
    const eventId = nextId++;
    subscriptions.set(eventId, { event: String(args.event), handler: Number(args.handler) });
    return eventId;
  }

  const host: PlovetHost = {
    windowLabel,
    async invoke(cmd, rawArgs) {
      const args = rawArgs as Args;
      const handler = handlers.get(cmd);
      // A test may take over the event commands, e.g. to refuse a subscription.
      if (!handler && cmd === LISTEN) return listen(args);
      if (!handler && cmd === UNLISTEN) {
        subscriptions.delete(Number(args.eventId));
        return null;
      }
      if (cmd !== LISTEN && cmd !== UNLISTEN) calls.push([cmd, args]);
      if (!handler) throw `Unknown command: ${cmd}`;
      return handler(args);
    },
    registerCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };
  window.__PLOVET__ = host;

  return {
    answer: (command, handler) => void handlers.set(command, handler),
    calls,
    callsOf: (command) => calls.filter(([name]) => name === command).map(([, args]) => args),
    emit(event, payload) {
      for (const sub of subscriptions.values()) {
        if (sub.event === event) callbacks.get(sub.handler)?.({ event, payload });
      }
    },
    listenerCount: (event) =>
      [...subscriptions.values()].filter((s) => s.event === event && callbacks.has(s.handler)).length,
  };
}

export function removeFakeHost(): void {
  delete window.__PLOVET__;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

/** A promise that the test settles by hand, to hold a command's answer open. */
export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
