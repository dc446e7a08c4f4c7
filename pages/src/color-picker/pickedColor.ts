/** A colour as the native side sends it with "color-picked". */
export interface PickedColor {
  hex: string;
  red: number;
  green: number;
  blue: number;
}

export const INITIAL_COLOR: PickedColor = { hex: "#0A84FF", red: 10, green: 132, blue: 255 };

// The form the native side writes; the letters' case is kept as received.
const HEX_TEXT = /^#[0-9a-fA-F]{6}$/;

function isChannel(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 255;
}

/**
 * The colour an event payload carries, or undefined when the payload is not
 * an object with a six-digit hex text and three whole channels from 0 to 255.
 */
export function readPickedColor(payload: unknown): PickedColor | undefined {
  if (typeof payload !== "object" || payload === null || Array.isArray(payload)) return undefined;
  const { hex, red, green, blue } = payload as Record<string, unknown>;
  if (typeof hex !== "string" || !HEX_TEXT.test(hex)) return undefined;
  if (!isChannel(red) || !isChannel(green) || !isChannel(blue)) return undefined;
  return { hex, red, green, blue };
}
