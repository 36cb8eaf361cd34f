// Reads every two-byte Big5 pair (lead 0x81 to 0xFE, second byte 0x40 to 0x7E or 0xA1 to 0xFE)
// with headless Chromium's TextDecoder("big5") and with the code page helper (through the
// program named as the only argument), and checks that both read the same character, and
// that the helper reads none where the browser reads none. The pairs listed below, each with
// its reason, are the known exceptions; a listed pair that comes to agree fails too, so the
// list stays exact. Then, the other way round and without exceptions: every character that
// Chromium writes as a Big5 pair (as it writes a query string on a Big5 page, and so a form's
// texts and file names) is read back by the helper as that character.
//
// Usage: node big5_pairs.mjs <big5_pairs_dump program>
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { CHROMIUM } from './chromium_launch.mjs';

const [dumpProgram] = process.argv.slice(2);

const hex = (codes) => codes.map((c) => c.toString(16).toUpperCase()).join(',');

const KNOWN = [
  {
    reason: 'a character the web\'s Big5 also has at another pair, where browsers write it and ' +
      'glibc reads it; at this pair, which browsers never write, no glibc converter has it',
    pairs: ('8E69 8E6F 8E7E 8EAB 8EB4 8ECD 8ED0 8F57 8F69 8F6E 8FCB 8FCC 8FFE 906D 907A 90DC ' +
      '90F1 91BF 9244 92AF 92B0 92B1 92B2 92C8 92D1 9447 94CA 95D9 9644 96ED 96FC 9B76 9B78 9B7B ' +
      '9BC6 9BDE 9BEC 9BF6 9C42 9C53 9C62 9C68 9C6B 9C77 9CBC 9CBD 9CD0 9D57 9D5A 9DC4 9EA9 9EEF ' +
      '9EFD 9F60 9F66 9FCB 9FD8 A063 A077 A0D5 A0DF A0E4 C6DE FA5F FA66 FABD FAC5 FAD5 FBB8 FBF3 ' +
      'FC4F FCB9 FCE2 FCF1 FDB7 FDB8 FDBB FDF1 FE6F FEAA FEDD').split(' '),
  },
  {
    reason: 'a letter and a combining mark: the helper gives the two characters of the ' +
      'Encoding Standard, Chromium U+0093 or U+00B3 and a lone surrogate',
    pairs: ['8862', '8864', '88A3', '88A5'],
  },
];

// The helper's reading of every pair: pair -> code points in hexadecimal, or '-'.
function helperReadings() {
  const readings = new Map();
  const text = execFileSync(dumpProgram, { encoding: 'utf8', maxBuffer: 64 << 20 });
  for (const line of text.trim().split('\n')) {
    const [pair, codes] = line.split(' ');
    readings.set(pair, codes);
  }
  return readings;
}

// Chromium's reading of every pair: pair -> code points in hexadecimal, or '-' where the
// decoder gives U+FFFD (then followed by the second byte when that is ASCII).
async function browserReadings() {
  const browser = await chromium.launch(CHROMIUM);
  try {
    const page = await browser.newPage();
    const rows = await page.evaluate(() => {
      const decoder = new TextDecoder('big5');
      const out = [];
      for (let lead = 0x81; lead <= 0xfe; ++lead) {
        for (let second = 0x40; second <= 0xfe; ++second) {
          if (second > 0x7e && second < 0xa1) continue;
          const text = decoder.decode(Uint8Array.from([lead, second]));
          const codes = [];
          for (let i = 0; i < text.length; ++i) codes.push(text.charCodeAt(i));
          out.push([lead, second, codes]);
        }
      }
      return out;
    });
    // Every character beyond ASCII as Chromium writes it on a Big5 page: two bytes, or none.
    await page.goto('data:text/html;charset=big5,<p>big5</p>');
    const written = await page.evaluate(() => {
      const link = document.createElement('a');
      const out = [];
      for (let code = 0x80; code <= 0x2ffff; ++code) {
        if (code >= 0xd800 && code <= 0xdfff) continue;
        link.href = `http://host/?${String.fromCodePoint(code)}`;
        const query = link.search.slice(1);
        const pair = /^%([0-9A-F]{2})(?:%([0-9A-F]{2})|([\x40-\x7e]))$/.exec(query);
        if (!pair) continue;
        const second = pair[2] ?? pair[3].charCodeAt(0).toString(16).toUpperCase();
        out.push([code, pair[1] + second]);
      }
      return out;
    });
    const readings = new Map();
    for (const [lead, second, units] of rows) {
      const pair = hex([lead]) + hex([second]);
      // UTF-16 units joined into code points, a lone surrogate standing as itself.
      const codes = [];
      for (let i = 0; i < units.length; ++i) {
        const u = units[i];
        const next = units[i + 1];
        if (u >= 0xd800 && u <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
          codes.push(0x10000 + ((u - 0xd800) << 10) + (next - 0xdc00));
          ++i;
        } else {
          codes.push(u);
        }
      }
      readings.set(pair, codes[0] === 0xfffd ? '-' : hex(codes));
    }
    return { readings, written };
  } finally {
    await browser.close();
  }
}

async function run() {
  const known = new Map();
  for (const { reason, pairs } of KNOWN) for (const pair of pairs) known.set(pair, reason);
  const ours = helperReadings();
  const { readings: theirs, written } = await browserReadings();
  if (ours.size !== theirs.size) throw new Error(`${ours.size} pairs read, Chromium read ${theirs.size}`);
  const faults = [];
  let agree = 0;
  for (const [pair, browser] of theirs) {
    const helper = ours.get(pair);
    const listed = known.get(pair);
    if (helper === browser && !listed) {
      ++agree;
    } else if (helper === browser) {
      faults.push(`${pair}: listed (${listed}) but both read ${helper}`);
    } else if (!listed || browser === '-') {
      faults.push(`${pair}: Chromium reads ${browser}, the helper ${helper}`);
    }
  }
  for (const pair of known.keys())
    if (!theirs.has(pair)) faults.push(`${pair}: listed but no pair of the test`);
  console.log(`${agree} of ${theirs.size} pairs read alike, ${known.size} listed`);
  if (written.length < 14000) faults.push(`Chromium wrote only ${written.length} characters`);
  for (const [code, pair] of written)
    if (ours.get(pair) !== hex([code]))
      faults.push(`U+${hex([code])}: Chromium writes ${pair}, the helper reads ${ours.get(pair)}`);
  console.log(`${written.length} characters that Chromium writes as Big5 pairs checked`);
  if (faults.length > 0) throw new Error(`${faults.length} pairs differ:\n${faults.join('\n')}`);
  console.log('ok - the code page helper reads Big5 as Chromium does');
}

run().catch((error) => {
  console.error(`not ok - ${error.message}`);
  process.exit(1);
});
