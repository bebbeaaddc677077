// Takes a screenshot of a plan page in headless chromium, optionally with the
// list of a rented count open (the first count of the given type).
// Usage: node screenshot.mjs PAGE.html OUT.png WIDTH HEIGHT [TYPE]
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [pageFile, out, width, height, type] = process.argv.slice(2);
if (!height) {
  console.error('screenshot.mjs: expected PAGE.html OUT.png WIDTH HEIGHT [TYPE].');
  process.exit(2);
}
const executablePath =
    execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath, args, headless: true });
try {
  const page = await browser.newPage({ viewport: { width: Number(width), height: Number(height) } });
  await page.goto(pathToFileURL(pageFile).href, { waitUntil: 'load' });
  if (type) {
    const cell = page.locator('.cnt[data-type="' + type + '"]').first();
    await cell.click();
  }
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
