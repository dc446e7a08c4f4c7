// Keyboard focus that stays on the page's own controls. At either end of a
// page the web view would move Tab out to the (empty) window around it: a
// stop where nothing shows the focus.
import type { KeyboardEvent } from "react";

const FOCUSABLE = "button, input, textarea, select, a[href], [tabindex]";

/** The elements of `container` that Tab reaches, in document order. */
export function tabStops(container: Element): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      // An inert part of the page (behind a dialog) takes no focus.
      element.closest("[inert]") === null,
  );
}

/**
 * A keydown handler that wraps Tab and Shift+Tab around the tab stops of the
 * element it is set on, so the focus never leaves it.
 */
export function keepTabInside(event: KeyboardEvent<HTMLElement>): void {
  if (event.key !== "Tab" || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const stops = tabStops(event.currentTarget);
  if (stops.length === 0) return;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at === stops.length - 1 ? 0 : at + 1;
  // Between the ends this is the web view's own order (no view sets a
  // positive tabindex); one rule for every stop keeps it plain.
  event.preventDefault();
  stops[next]!.focus();
}
