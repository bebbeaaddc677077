// Times a plan page in headless chromium: from navigation to the first paint,
// to the first contentful paint and to the load event, over several fresh
// pages; prints each run and the medians.
// Usage: node paint_bench.mjs PAGE.html [RUNS]
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [pageFile, runsArg] = process.argv.slice(2);
if (!pageFile) {
  console.error('paint_bench.mjs: expected the page to time (usage: PAGE.html [RUNS]).');
  process.exit(2);
}
const runs = Number(runsArg || 7);
const executablePath =
    execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath, args, headless: true });
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seen = { paint: [], contentful: [], load: [] };
try {
  for (let run = 1; run <= runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(pageFile).href, { waitUntil: 'load' });
    const t = await page.evaluate(() => {
      const paint = name => {
        const e = performance.getEntriesByType('paint').find(p => p.name === name);
        return e ? e.startTime : NaN;
      };
      const nav = performance.getEntriesByType('navigation')[0];
      return { paint: paint('first-paint'), contentful: paint('first-contentful-paint'),
               load: nav.loadEventEnd };
    });
    for (const key of Object.keys(seen)) seen[key].push(t[key]);
    console.log('run ' + run + ': first paint ' + t.paint.toFixed(0) + ' ms, first contentful ' +
                t.contentful.toFixed(0) + ' ms, load ' + t.load.toFixed(0) + ' ms');
    await context.close();
  }
} finally {
  await browser.close();
}
console.log('median of ' + runs + ': first paint ' + median(seen.paint).toFixed(0) +
            ' ms, first contentful ' + median(seen.contentful).toFixed(0) + ' ms, load ' +
            median(seen.load).toFixed(0) + ' ms');
