// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the PNG files the headless mode writes (indexed colour of 1, 2, 4 or
// 8 bits, or 8-bit RGB or RGBA; not interlaced) into RGBA bytes, with Node's
// own zlib.
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

function readPng(path) {
  const file = fs.readFileSync(path);
  if (!file.subarray(0, 8).equals(kSignature)) throw new Error(`${path}: not a PNG file`);
  let width = 0, height = 0, colourType = -1, bitDepth = 0;
  let palette = null;
  const idat = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      bitDepth = data[8];
      colourType = data[9];
      const interlace = data[12];
      const indexed = colourType === 3 && [1, 2, 4, 8].includes(bitDepth);
      const direct = (colourType === 2 || colourType === 6) && bitDepth === 8;
      if ((!indexed && !direct) || interlace !== 0) {
        throw new Error(`${path}: only indexed colour, or 8-bit RGB or RGBA, without interlacing is read here`);
      }
    } else if (type === 'PLTE') {
      palette = data;
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (colourType === 3 && !palette) throw new Error(`${path}: an indexed picture without a palette`);
  // Bytes a pixel for the filters (at least one), and bytes a row.
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 1;
  const stride = colourType === 3 ? Math.ceil((width * bitDepth) / 8) : width * channels;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  if (raw.length !== height * (stride + 1)) throw new Error(`${path}: image data of the wrong size`);
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? out[i - channels] : 0;
      const upLeft = i >= channels ? up[i - channels] : 0;
      let v;
      switch (filter) {
        case 0: v = src[i]; break;
        case 1: v = src[i] + left; break;
        case 2: v = src[i] + up[i]; break;
        case 3: v = src[i] + ((left + up[i]) >> 1); break;
        case 4: v = src[i] + paeth(left, up[i], upLeft); break;
        default: throw new Error(`${path}: unknown filter ${filter} in row ${y}`);
      }
      out[i] = v & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  if (colourType === 3) {
    const perByte = 8 / bitDepth;
    const mask = (1 << bitDepth) - 1;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const byte = rows[y * stride + Math.floor(x / perByte)];
        const index = (byte >> ((perByte - 1 - (x % perByte)) * bitDepth)) & mask;
        if (index * 3 + 2 >= palette.length) throw new Error(`${path}: index ${index} beyond the palette`);
        const p = (y * width + x) * 4;
        rgba[p] = palette[index * 3];
        rgba[p + 1] = palette[index * 3 + 1];
        rgba[p + 2] = palette[index * 3 + 2];
        rgba[p + 3] = 255;
      }
    }
    return { width, height, rgba };
  }
  for (let p = 0; p < width * height; ++p) {
    rgba[p * 4] = rows[p * channels];
    rgba[p * 4 + 1] = rows[p * channels + 1];
    rgba[p * 4 + 2] = rows[p * channels + 2];
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, rgba };
}

module.exports = { readPng };
