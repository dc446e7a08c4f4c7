import { useCallback, useState } from "react";

/** How long a toast stays after the action that showed it. */
export const TOAST_MS = 2000;

/**
 * A flag for a toast. `show` sets it and starts a timer that clears it; the
 * timers are never cancelled, so a toast shown again before the earlier
 * timer ends still goes when that timer ends.
 */
export function useToastFlag(): { shown: boolean; show: () => void; hide: () => void } {
  const [shown, setShown] = useState(false);
  const show = useCallback(() => {
    setShown(true);
    setTimeout(() => setShown(false), TOAST_MS);
  }, []);
  const hide = useCallback(() => setShown(false), []);
  return { shown, show, hide };
}
