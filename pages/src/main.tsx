import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { current_window_label } from "./bridge.ts";
import { chooseView } from "./views.ts";
import "./styles.css";

// A window never changes its label, so the view is chosen once at start.
const View = chooseView(current_window_label());

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <View />
  </StrictMode>,
);
