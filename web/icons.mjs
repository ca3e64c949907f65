#!/usr/bin/env node
// Makes the home-screen icons from a frame the game drew: node web/icons.mjs FRAME.png OUT_DIR
// [CX CY SIDE]. It cuts a square of SIDE pixels centred on (CX, CY) (fractions of the frame's
// width and height) and scales it down with an area filter to icon-192.png and icon-512.png.
// Reads and writes 8-bit, non-interlaced PNGs (grey, RGB or RGBA), which is what the game's
// screenshots are.
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// Returns { width, height, rgba } with four bytes per pixel.
export function decodePng(file) {
  if (file.length < 8 || !file.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
  let offset = 8;
  let header = null;
  const data = [];
  while (offset + 8 <= file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString('latin1', offset + 4, offset + 8);
    if (offset + 12 + length > file.length) throw new Error('PNG chunk runs past the end of the file');
    const body = file.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12],
      };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  if (!header) throw new Error('PNG without a header');
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace !== 0) {
    throw new Error(`unsupported PNG (depth ${header.depth}, colour type ${header.colour}, interlace ${header.interlace})`);
  }
  const { width, height } = header;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('PNG image data is short');
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up ? up[i] : 0;
      const c = up && i >= channels ? up[i - channels] : 0;
      let predictor;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c;
          const pa = Math.abs(p - a);
          const pb = Math.abs(p - b);
          const pc = Math.abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG row filter ${filter}`);
      }
      out[i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    const s = p * channels;
    const grey = channels <= 2;
    rgba[p * 4] = pixels[s];
    rgba[p * 4 + 1] = grey ? pixels[s] : pixels[s + 1];
    rgba[p * 4 + 2] = grey ? pixels[s] : pixels[s + 2];
    rgba[p * 4 + 3] = channels === 4 ? pixels[s + 3] : channels === 2 ? pixels[s + 1] : 255;
  }
  return { width, height, rgba };
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

export function encodePng({ width, height, rgba }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// Cuts the square [x0, x0 + side) x [y0, y0 + side) and scales it to size x size, each output pixel
// the mean of the source area it covers (weighted by partial coverage at the edges).
export function cropAndScale(image, x0, y0, side, size) {
  if (x0 < 0 || y0 < 0 || x0 + side > image.width || y0 + side > image.height) throw new Error('square outside the frame');
  const out = Buffer.alloc(size * size * 4);
  const scale = side / size;
  for (let oy = 0; oy < size; oy++) {
    const sy0 = y0 + oy * scale;
    const sy1 = sy0 + scale;
    for (let ox = 0; ox < size; ox++) {
      const sx0 = x0 + ox * scale;
      const sx1 = sx0 + scale;
      const sum = [0, 0, 0, 0];
      let weight = 0;
      for (let y = Math.floor(sy0); y < Math.ceil(sy1); y++) {
        const wy = Math.min(sy1, y + 1) - Math.max(sy0, y);
        for (let x = Math.floor(sx0); x < Math.ceil(sx1); x++) {
          const w = wy * (Math.min(sx1, x + 1) - Math.max(sx0, x));
          const s = (y * image.width + x) * 4;
          for (let k = 0; k < 4; k++) sum[k] += image.rgba[s + k] * w;
          weight += w;
        }
      }
      for (let k = 0; k < 4; k++) out[(oy * size + ox) * 4 + k] = Math.round(sum[k] / weight);
      out[(oy * size + ox) * 4 + 3] = 255; // icons are opaque
    }
  }
  return { width: size, height: size, rgba: out };
}

async function main([framePath, outDir, cxText = '0.5', cyText = '0.5', sideText]) {
  if (!framePath || !outDir) {
    console.error('usage: node web/icons.mjs FRAME.png OUT_DIR [CX CY SIDE]');
    return 2;
  }
  const image = decodePng(await fs.readFile(framePath));
  const side = Math.min(Number(sideText ?? Math.min(image.width, image.height)), image.width, image.height);
  const cx = Number(cxText) * image.width;
  const cy = Number(cyText) * image.height;
  const x0 = Math.round(Math.min(Math.max(cx - side / 2, 0), image.width - side));
  const y0 = Math.round(Math.min(Math.max(cy - side / 2, 0), image.height - side));
  await fs.mkdir(outDir, { recursive: true });
  for (const size of [192, 512]) {
    const icon = cropAndScale(image, x0, y0, side, size);
    await fs.writeFile(path.join(outDir, `icon-${size}.png`), encodePng(icon));
  }
  return 0;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).then((code) => process.exit(code), (error) => {
    console.error(`icons: ${error.message}`);
    process.exit(1);
  });
}
