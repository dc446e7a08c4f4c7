import { useEffect, useState } from "react";
import { listen_native_event } from "../bridge.ts";
import { INITIAL_COLOR, readPickedColor, type PickedColor } from "./pickedColor.ts";

/**
 * The colour on show, replaced by every "color-picked" event that carries a
 * whole colour for as long as the view is mounted, with the error on show
 * (which the copy action also sets).
 */
export function usePickedColor() {
  const [color, setColor] = useState<PickedColor>(INITIAL_COLOR);
  const [errorText, setErrorText] = useState("");

  useEffect(() => {
    // The subscription resolves later than the cleanup may run (StrictMode
    // mounts twice; a real unmount can come early too), so an abandoned one
    // is ended as soon as it arrives and never touches the state.
    let active = true;
    let stop: (() => void) | undefined;

    listen_native_event<unknown>("color-picked", (event) => {
      if (!active) return;
      const payload = event?.payload;
      console.log("COLOR RECEIVED", payload);
      // Anything but a whole colour would blank the view on its next render.
      const picked = readPickedColor(payload);
      if (!picked) return;
      setColor(picked);
      setErrorText("");
    }).then(
      (unlisten) => {
        if (active) stop = unlisten;
        else unlisten();
      },
      (error: unknown) => {
        if (!active) return;
        console.error("COLOR PICKER LISTENER ERROR:", error);
        setErrorText(String(error));
      },
    );

    return () => {
      active = false;
      stop?.();
    };
  }, []);

  return { color, errorText, setErrorText };
}
