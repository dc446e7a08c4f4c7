// Small helpers for mounting views under jsdom with react-dom/client and act.
import { act, StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

// Tells React that updates in test files are wrapped in act().
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Rendered {
  container: HTMLElement;
  unmount(): void;
}

const mounted = new Set<{ root: Root; container: HTMLElement }>();

/**
 * Mounts `ui` inside StrictMode, as the page does, so effects run twice on
 * mount in tests just as they do in a development build.
 */
export function render(ui: ReactNode): Rendered {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  const entry = { root, container };
  mounted.add(entry);
  act(() => root.render(<StrictMode>{ui}</StrictMode>));
  return {
    container,
    unmount() {
      if (!mounted.delete(entry)) return;
      act(() => root.unmount());
      container.remove();
    },
  };
}

/** Unmounts everything `render` mounted; call it from afterEach. */
export function cleanup(): void {
  for (const entry of [...mounted]) {
    mounted.delete(entry);
    act(() => entry.root.unmount());
    entry.container.remove();
  }
}

/**
 * Lets every pending promise chain run to its end and React apply the
 * resulting updates. Uses microtask turns only, so it also works under
 * vi.useFakeTimers().
 */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 50; i++) await Promise.resolve();
  });
}

/** Clicks `element` the way a user would (a bubbling click event). */
export function click(element: Element): void {
  act(() => {
    element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  });
}

/** Replaces the text of an input as typing would, firing React's onChange. */
export function typeInto(input: HTMLInputElement, value: string): void {
  // React tracks the value through the prototype's setter; assigning
  // `input.value` directly would hide the change from it.
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Presses a key on `element` (keydown, bubbling). */
export function pressKey(element: Element, key: string): void {
  act(() => {
    element.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

/** The one button whose text or accessible label is exactly `name`. */
export function getButton(within: ParentNode, name: string): HTMLButtonElement {
  const matches = [...within.querySelectorAll("button")].filter(
    (b) => b.textContent === name || b.getAttribute("aria-label") === name,
  );
  if (matches.length !== 1) {
    throw new Error(`expected one button named ${JSON.stringify(name)}, found ${matches.length}`);
  }
  return matches[0]!;
}

/** Like querySelector, but fails the test when nothing matches. */
export function getBySelector<E extends Element = HTMLElement>(within: ParentNode, selector: string): E {
  const found = within.querySelector<E>(selector);
  if (!found) throw new Error(`nothing matches ${selector}`);
  return found;
}

/** Text of every element matching `selector`, in document order. */
export function textsOf(within: ParentNode, selector: string): string[] {
  return [...within.querySelectorAll(selector)].map((e) => e.textContent ?? "");
}
