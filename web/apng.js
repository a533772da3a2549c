// An animated PNG of a run at exactly 70 frames a second (each frame's
// delay 1/70 s), rendered from its recording by an instance of the module
// of its own, as --replay would run it: each frame through the DAC, in
// 8-bit RGB, as the native picture writers show it.

import { chunk, zlib } from './png.js';

const SIGNATURE = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function be32(...values) {
  const out = new Uint8Array(values.length * 4);
  const v = new DataView(out.buffer);
  values.forEach((n, i) => v.setUint32(i * 4, n));
  return out;
}

// The frames (RGBA, width x height) as they come; finish() the file.
export function createApng(width, height, fps) {
  const frames = [];
  return {
    async add(rgba) {
      const rows = new Uint8Array((width * 3 + 1) * height);
      for (let y = 0, at = 0; y < height; y++) {
        rows[at++] = 0;  // filter: none
        for (let x = 0, p = y * width * 4; x < width; x++, p += 4) {
          rows[at++] = rgba[p];
          rows[at++] = rgba[p + 1];
          rows[at++] = rgba[p + 2];
        }
      }
      frames.push(await zlib(rows));
    },
    get count() {
      return frames.length;
    },
    finish() {
      const header = new Uint8Array(13);
      new DataView(header.buffer).setUint32(0, width);
      new DataView(header.buffer).setUint32(4, height);
      header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
      const pieces = [SIGNATURE, chunk('IHDR', header), chunk('acTL', be32(frames.length, 0))];
      let sequence = 0;
      frames.forEach((data, i) => {
        const control = new Uint8Array(26);
        const v = new DataView(control.buffer);
        v.setUint32(0, sequence++);
        v.setUint32(4, width);
        v.setUint32(8, height);
        // at (0, 0); delay 1 / fps; dispose none, blend source
        v.setUint16(20, 1);
        v.setUint16(22, fps);
        pieces.push(chunk('fcTL', control));
        if (i === 0) {
          pieces.push(chunk('IDAT', data));
        } else {
          const body = new Uint8Array(4 + data.length);
          new DataView(body.buffer).setUint32(0, sequence++);
          body.set(data, 4);
          pieces.push(chunk('fdAT', body));
        }
      });
      pieces.push(chunk('IEND', new Uint8Array(0)));
      return new Blob(pieces, { type: 'image/png' });
    },
  };
}
