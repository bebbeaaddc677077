// Drives fleetcheck's page of a large plan in headless chromium: the day axis
// and the row labels stay on screen while the chart scrolls, a day range
// widens and labels an order's bars, keys and a drag on the axis zoom, and a
// rented count lists its entries on hover.
// Usage: node page_test.mjs PAGE.html
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';

const SKIPPED = 77;

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch {
    console.log('SKIPPED: playwright-core is not installed (run npm ci in tests/browser).');
    process.exit(SKIPPED);
  }
}

function findChromium() {
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    console.log('SKIPPED: no chromium on PATH (apt-get install -y chromium).');
    process.exit(SKIPPED);
  }
}

const page_file = process.argv[2];
if (!page_file) {
  console.error('page_test.mjs: expected the page to open (usage: node page_test.mjs PAGE.html).');
  process.exit(2);
}

const { chromium } = await loadPlaywright();
const executablePath = findChromium();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath, args, headless: true });
let failed = false;

async function check(name, body) {
  try {
    await body();
    console.log('ok: ' + name);
  } catch (error) {
    failed = true;
    console.log('FAILED: ' + name + '\n' + (error && error.stack ? error.stack : error));
  }
}

try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
  const page = await context.newPage();
  await page.goto(pathToFileURL(page_file).href, { waitUntil: 'load' });
  const paint = await page.evaluate(() => {
    const entry = performance.getEntriesByType('paint').find(e => e.name === 'first-paint');
    return entry ? entry.startTime : -1;
  });
  console.log('first paint after ' + paint.toFixed(0) + ' ms');

  const box = sel => page.locator(sel).first().boundingBox();
  const chartBox = await box('#chart');

  await check('the chart takes the page width and fits the horizon on open', async () => {
    const fit = await page.evaluate(() => {
      const chart = document.getElementById('chart');
      const grid = document.getElementById('grid');
      return { lane: chart.clientWidth, grid: grid.getBoundingClientRect().width };
    });
    assert.ok(chartBox.width > 1600 * 0.6, 'chart is ' + chartBox.width + ' px wide');
    assert.ok(Math.abs(fit.grid - fit.lane) <= 2, 'the whole horizon is ' + fit.grid +
              ' px in a chart of ' + fit.lane + ' px');
  });

  await check('axis, shop strip and row labels stay on screen while the chart scrolls',
              async () => {
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.evaluate(() => {
      const chart = document.getElementById('chart');
      chart.scrollTop = chart.scrollHeight;
      chart.scrollLeft = chart.scrollWidth;
    });
    const scrolled = await page.evaluate(() => {
      const chart = document.getElementById('chart');
      return { top: chart.scrollTop, left: chart.scrollLeft };
    });
    assert.ok(scrolled.top > 1000 && scrolled.left > 500, 'scrolled only to ' +
              JSON.stringify(scrolled));
    const axis = await box('.axisrow');
    const shop = await box('.shoprow');
    assert.ok(Math.abs(axis.y - chartBox.y) <= 2, 'axis at ' + axis.y + ', chart at ' + chartBox.y);
    assert.ok(shop.y >= axis.y + axis.height - 1 && shop.y < axis.y + axis.height + 4,
              'shop strip at ' + shop.y);
    // The last row's label sits at the chart's left edge, in view.
    const label = await page.locator('.row.car .label').last().boundingBox();
    assert.ok(Math.abs(label.x - chartBox.x) <= 2, 'label at ' + label.x + ', chart at ' +
              chartBox.x);
    assert.ok(label.y >= chartBox.y && label.y + label.height <= chartBox.y + chartBox.height,
              'label row off screen at ' + label.y);
    const ticks = await page.locator('.axis .tick').evaluateAll(ts => ts.map(t => {
      const r = t.getBoundingClientRect();
      return r.x;
    }));
    assert.ok(ticks.some(x => x > chartBox.x + 200 && x < chartBox.x + chartBox.width),
              'no day tick in view');
  });

  await check('a day range widens an order\'s bars and labels them', async () => {
    await page.click('#whole');
    // A short order inside the first part of the horizon, unlabelled now.
    const target = await page.evaluate(() => {
      const bars = Array.from(document.querySelectorAll('.bar.order:not(.fit)'));
      const bar = bars.find(b => {
        const s = Number(b.style.getPropertyValue('--s'));
        const e = Number(b.style.getPropertyValue('--e'));
        return e - s >= 1 && e - s <= 3 && s > 20;
      });
      const s = Number(bar.style.getPropertyValue('--s'));
      return { order: bar.dataset.order, s, e: Number(bar.style.getPropertyValue('--e')),
               width: bar.getBoundingClientRect().width };
    });
    await page.fill('#from', String(target.s - 5));
    await page.fill('#to', String(target.e + 5));
    await page.press('#to', 'Enter');
    const after = await page.evaluate(t => {
      const bar = Array.from(document.querySelectorAll('.bar.order[data-order="' + t.order + '"]'))
                      .find(b => Number(b.style.getPropertyValue('--s')) === t.s);
      const r = bar.getBoundingClientRect();
      const chart = document.getElementById('chart').getBoundingClientRect();
      return { width: r.width, x: r.x, chartX: chart.x, chartRight: chart.right,
               fit: bar.classList.contains('fit'), color: getComputedStyle(bar).color,
               text: bar.textContent, clipped: bar.scrollWidth > bar.clientWidth };
    }, target);
    assert.ok(after.width > target.width * 5, 'bar ' + target.width + ' px, then ' + after.width);
    assert.ok(after.fit && after.text === target.order && !after.clipped,
              'label not shown: ' + JSON.stringify(after));
    assert.notEqual(after.color, 'rgba(0, 0, 0, 0)');
    assert.ok(after.x > after.chartX && after.x + after.width < after.chartRight,
              'bar not in view: ' + JSON.stringify(after));
  });

  await check('keys zoom and show the whole horizon; a drag on the axis shows its days',
              async () => {
    await page.click('#whole');
    const dayWidth = () => page.evaluate(() =>
      parseFloat(document.getElementById('grid').style.getPropertyValue('--dw')));
    const whole = await dayWidth();
    await page.locator('#chart').focus();
    await page.keyboard.press('+');
    assert.ok(Math.abs(await dayWidth() - 2 * whole) < 0.01, 'zoom in by +');
    await page.keyboard.press('-');
    assert.ok(Math.abs(await dayWidth() - whole) < 0.01, 'zoom out by -');
    await page.keyboard.press('+');
    await page.keyboard.press('0');
    assert.ok(Math.abs(await dayWidth() - whole) < 0.01, 'whole horizon by 0');
    const axis = await box('.axis');
    await page.mouse.move(axis.x + 10 * whole + 1, axis.y + 5);
    await page.mouse.down();
    await page.mouse.move(axis.x + 30 * whole + 1, axis.y + 5, { steps: 4 });
    await page.mouse.up();
    const first = Number(await page.getAttribute('#grid', 'data-first'));
    assert.equal(Number(await page.inputValue('#from')), first + 10);
    assert.equal(Number(await page.inputValue('#to')), first + 30);
    assert.ok(Math.abs(await dayWidth() - (chartBox.width - 170) / 21) < 2, 'range of 21 days');
  });

  await check('a rented count lists its entries on hover, with the reason of each', async () => {
    await page.click('#whole');
    const cell = page.locator('.row.rented .cnt').nth(5);
    const cellInfo = await cell.evaluate(c => ({ type: c.dataset.type, count: c.textContent,
                                                 s: Number(c.style.getPropertyValue('--s')) }));
    await cell.hover();
    await page.waitForSelector('#pop:not([hidden])');
    const listed = await page.locator('#pop li').allTextContents();
    const heading = await page.locator('#pop h3').textContent();
    assert.equal(String(listed.length.toLocaleString('en-US')), cellInfo.count.trim(),
                 heading + ' lists ' + listed.length);
    for (const item of listed) {
      const m = /^order (\d+), days (\d+) to (\d+), rent [\d,]+(.*)$/s.exec(item);
      assert.ok(m, 'entry line: ' + item);
      assert.ok(Number(m[2]) <= cellInfo.s && Number(m[3]) >= cellInfo.s, item);
      assert.match(m[4], /busy|rented by choice|days of use left|no company car/);
    }
    // Leaving the cell hides the list; a click keeps it until Escape.
    await page.mouse.move(5, 5);
    assert.equal(await page.locator('#pop').isHidden(), true);
    await cell.click();
    await page.mouse.move(5, 5);
    assert.equal(await page.locator('#pop').isHidden(), false);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#pop').isHidden(), true);
  });
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
