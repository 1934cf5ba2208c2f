// The four water regions as the page shows them: their names and the exact
// colours the mask PNG uses (blue, magenta, red, yellow).

export const REGION_COLORS = [[0, 0, 255], [255, 0, 255], [255, 0, 0], [255, 255, 0]];

export function regionName(index) { return `Water ${index + 1}`; }

export function regionCss(index) {
  const [r, g, b] = REGION_COLORS[index];
  return `rgb(${r}, ${g}, ${b})`;
}

export function swatch(index) {
  const element = document.createElement('span');
  element.className = 'swatch';
  element.style.background = regionCss(index);
  return element;
}
