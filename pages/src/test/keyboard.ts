// Keyboard focus moves for tests. jsdom has no Tab navigation of its own, so
// a press only moves the focus where a view's handler moves it.
import { act } from "react";

/** Presses Tab (or Shift+Tab) on the focused element; gives the element focused after it. */
export function pressTab(shift = false): Element | null {
  const target = document.activeElement ?? document.body;
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", shiftKey: shift, bubbles: true, cancelable: true }));
  });
  return document.activeElement;
}

/** A short name for the focused element, for readable expectations. */
export function focusedName(): string {
  const element = document.activeElement;
  if (!element || element === document.body) return "(page)";
  return element.getAttribute("aria-label") ?? element.textContent ?? element.tagName;
}
