import { useState } from "react";

const TOAST_MS = 2000;

/**
 * Copies a colour's hex text to the clipboard and shows the toast for a
 * while. Each copy starts its own timer and none is cancelled, so the toast
 * goes when the earliest running timer fires.
 */
export function useCopyColor(setErrorText: (text: string) => void) {
  const [copied, setCopied] = useState(false);

  async function copyColor(hex: string): Promise<void> {
    try {
      await navigator.clipboard.writeText(hex);
    } catch (error) {
      console.error("COPY COLOR ERROR:", error);
      setErrorText("Could not copy the color.");
      return;
    }
    setCopied(true);
    window.setTimeout(() => setCopied(false), TOAST_MS);
  }

  return { copied, copyColor };
}
