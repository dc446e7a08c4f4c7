/** A colour as the native side sends it with "color-picked". */
export interface PickedColor {
  hex: string;
  red: number;
  green: number;
  blue: number;
}

export const INITIAL_COLOR: PickedColor = { hex: "#0A84FF", red: 10, green: 132, blue: 255 };
