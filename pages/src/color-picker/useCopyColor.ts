import { useToastFlag } from "../useToastFlag.ts";

/** Copies a colour's hex text to the clipboard and shows the toast for a while. */
export function useCopyColor(setErrorText: (text: string) => void) {
  const copied = useToastFlag();

  async function copyColor(hex: string): Promise<void> {
    try {
      await navigator.clipboard.writeText(hex);
    } catch (error) {
      console.error("COPY COLOR ERROR:", error);
      setErrorText("Could not copy the color.");
      return;
    }
    copied.show();
  }

  return { copied: copied.shown, copyColor };
}
