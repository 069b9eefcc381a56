// Loads saved pages into headless Chromium (Debian's, through
// puppeteer-core; nothing is downloaded) with scripts off, and writes what
// each document gives: OUT/N.title holds document.title and OUT/N.body
// document.body.outerHTML (UTF-8), N the page's line number in the list.
// Usage: node browser_documents.mjs CHROMIUM LIST OUT
// LIST holds one absolute path a line. One browser serves every page.
import puppeteer from 'puppeteer-core';
import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [executablePath, list, out] = process.argv.slice(2);
const files = readFileSync(list, 'utf8').split('\n').filter((line) => line.length > 0);
const browser = await puppeteer.launch({ browser: 'chrome', executablePath, headless: true,
                                        args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  for (const [index, file] of files.entries()) {
    await page.goto(pathToFileURL(file).href, { waitUntil: 'domcontentloaded' });
    const parts = await page.evaluate(() => [
      document.title,
      document.body ? document.body.outerHTML : '',
    ]);
    writeFileSync(`${out}/${index}.title`, parts[0]);
    writeFileSync(`${out}/${index}.body`, parts[1]);
  }
} finally {
  await browser.close();
}
