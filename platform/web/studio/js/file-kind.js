// Tells what an opened file is from its first bytes: a JPEG photo, another
// picture the browser can decode, or else a scene (a project file, a scene
// file, a Linux program or a Windows .scr), which the engine tells apart and
// reads as the saver does.

export function fileKind(bytes) {
  const starts = (...sig) => sig.every((b, i) => bytes[i] === b);
  if (starts(0xff, 0xd8, 0xff)) return 'jpeg';
  if (starts(0x89, 0x50, 0x4e, 0x47)) return 'image';          // PNG
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'image';          // GIF
  if (starts(0x42, 0x4d) && bytes.length > 26) return 'image'; // BMP
  if (starts(0x52, 0x49, 0x46, 0x46) && bytes[8] === 0x57 && bytes[9] === 0x45) return 'image'; // WebP
  return 'scene';
}

// Width and height from a JPEG's frame header, or null when there is none
// before the data ends.
export function jpegSize(bytes) {
  let i = 2;
  while (i + 9 < bytes.length) {
    if (bytes[i] !== 0xff) return null;
    const marker = bytes[i + 1];
    if (marker === 0xff) { i++; continue; }
    const length = (bytes[i + 2] << 8) | bytes[i + 3];
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (isFrame) return { height: (bytes[i + 5] << 8) | bytes[i + 6], width: (bytes[i + 7] << 8) | bytes[i + 8] };
    i += 2 + length;
  }
  return null;
}
