// Where the Windows configuration dialog cuts a scene's description: its
// label is 251 x 54 pixels, in 8 point Tahoma, with no word wrap. Each line
// is measured on a canvas in the nearest font the browser has.

export const BOX_WIDTH = 251;
export const BOX_HEIGHT = 54;
export const LINE_HEIGHT = 13;
export const DIALOG_FONT = '11px Tahoma, "MS Sans Serif", "DejaVu Sans", Verdana, sans-serif';

let measureContext = null;

function textWidth(text) {
  if (!measureContext) {
    measureContext = new OffscreenCanvas(1, 1).getContext('2d');
    measureContext.font = DIALOG_FONT;
  }
  return measureContext.measureText(text).width;
}

// For each line: its text, its width in pixels, whether it runs past the
// right edge and whether it lies below the box (not shown at all or cut).
export function fitDescription(description, measure = textWidth) {
  const lines = description.split(/\r\n|\r|\n/);
  return lines.map((text, index) => {
    const width = Math.ceil(measure(text));
    return {
      text,
      width,
      tooWide: width > BOX_WIDTH,
      belowBox: (index + 1) * LINE_HEIGHT > BOX_HEIGHT,
    };
  });
}
