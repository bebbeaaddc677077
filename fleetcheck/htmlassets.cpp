#include "htmlassets.h"

namespace fleetcheck {

// Positions are in days: a bar's --s and --e, the chart's --first and --days;
// --dw is the width of one day, the one figure the script changes to zoom.
// Until the script runs it fits the whole span to the chart's width.
const char *const kPageStyle = R"css(
body{margin:0;font:13px/1.4 system-ui,sans-serif;color:#222;background:#fafafa}
header{padding:6px 16px;border-bottom:1px solid #ddd;background:#fff}
h1{font-size:16px;margin:0}
h2{font-size:14px;margin:12px 0 4px}
.verdict{font-weight:600;margin:2px 0}
.verdict.ok{color:#1a7f37}.verdict.broken{color:#c62828}
.range{display:flex;flex-wrap:wrap;gap:6px;align-items:center;margin-top:4px}
.range input{width:5em}
.range .hint{color:#666;font-size:12px}
main{display:flex;align-items:flex-start;gap:12px;padding:10px}
.chart{flex:1;min-width:0;overflow:auto;height:calc(100vh - 120px);background:#fff;border:1px solid #ddd;
position:relative;outline:none;container-type:inline-size}
.chart:focus-visible{border-color:#3f72af}
.grid{position:relative;width:calc(var(--lw) + var(--days) * var(--dw));font-size:10px;
--dw:max(1px,calc((100cqw - var(--lw)) / var(--days)))}
.row{display:flex;height:16px;position:relative}
.row:nth-child(even) .lane{background:#f6f7f9}
.label{position:sticky;left:0;z-index:2;flex:none;box-sizing:border-box;width:var(--lw);
padding:0 4px;background:#fff;border-right:1px solid #ddd;white-space:nowrap;overflow:hidden;
text-overflow:ellipsis;line-height:16px;color:#333}
.lane{position:relative;flex:none;width:calc(var(--days) * var(--dw));overflow:hidden}
.axisrow{position:sticky;top:0;z-index:4;height:22px;background:#fff;border-bottom:1px solid #ddd}
.axisrow .label,.shoprow .label{z-index:5;font-weight:600;line-height:22px}
.axisrow .lane{background:#fff;cursor:col-resize;overflow:visible}
.shoprow{position:sticky;top:22px;z-index:4;height:18px;background:#fff;border-bottom:1px solid #ccc}
.shoprow .label{line-height:18px}
.shoprow .lane{background:#fff}
.row.header .label{font-weight:600}
.row.header .lane{background:#eef1f5}
.tick{position:absolute;top:0;height:22px;left:calc((var(--s) - var(--first)) * var(--dw));
border-left:1px solid #ccc;padding-left:2px;color:#666;line-height:22px;white-space:nowrap}
.horizon{position:absolute;top:0;bottom:0;width:0;left:calc((var(--s) - var(--first)) * var(--dw));
border-left:1px dashed #999;z-index:1;pointer-events:none}
.sel{position:absolute;top:0;height:22px;background:rgba(63,114,175,.25);pointer-events:none}
.bar,.cnt,.occ{position:absolute;box-sizing:border-box;left:calc((var(--s) - var(--first)) * var(--dw));
width:max(2px,calc((var(--e) - var(--s)) * var(--dw)));overflow:hidden;white-space:nowrap;
text-align:center;color:transparent;font-size:9px}
.bar{top:2px;height:12px;line-height:12px;border-right:1px solid #fff}
.bar.fit,.cnt.fit,.occ.fit{color:#fff}
.bar:hover{opacity:.75}
.bar.order{background:#3f72af}.bar.subst{background:#7b5ea7}.bar.maint{background:#4c9a52}
.bar.notyet{background:#ddd;border:0}
.bar.bad{outline:2px solid #d00;outline-offset:-2px}
.cnt{top:1px;height:14px;line-height:14px;background:#e0913a;cursor:pointer}
.cnt.c1{background:#f3c58f}.cnt.c1.fit{color:#5a3200}.cnt.c2{background:#e9a85e}.cnt.c3{background:#e0913a}
.cnt.c4{background:#b9651a}
.occ{top:1px;height:16px;line-height:16px;background:#a5d6a7}
.occ.s1.fit{color:#1b4d1e}.occ.s2{background:#66bb6a}.occ.s3{background:#43a047}
.occ.s4{background:#2e7d32}.occ.over{background:#d32f2f}
.side{width:360px;flex:none;background:#fff;border:1px solid #ddd;padding:8px 12px;
height:calc(100vh - 138px);overflow:auto}
table{border-collapse:collapse;width:100%;margin-bottom:10px}
caption{text-align:left;font-weight:600;padding:2px 0}
th{text-align:left;font-weight:normal;padding:1px 4px}
td{text-align:right;padding:1px 4px;font-variant-numeric:tabular-nums}
thead th{font-weight:600;text-align:right}thead th:first-child{text-align:left}
tr.total th,tr.total td{font-weight:600;border-top:1px solid #999}
.findings ol{padding-left:18px;margin:0}
.findings li.violation{color:#c62828}.findings li.warning{color:#8a5a00}
.findings li.note{color:#555}
.findings details{margin:4px 0}.findings summary{cursor:pointer}
.findings summary.warning{color:#8a5a00}.findings summary.note{color:#555}
.small{font-size:12px;color:#555}
.legend{margin-top:10px;font-size:12px}.legend .entry{white-space:nowrap}
.key{display:inline-block;width:12px;height:10px;margin:0 3px 0 8px;vertical-align:middle}
.key.order{background:#3f72af}.key.subst{background:#7b5ea7}.key.rent{background:#e0913a}
.key.maint{background:#4c9a52}.key.notyet{background:#ddd}.key.shop{background:#43a047}
.pop{position:fixed;z-index:10;max-width:560px;max-height:60vh;overflow:auto;background:#fff;
border:1px solid #999;box-shadow:0 2px 8px rgba(0,0,0,.2);padding:6px 10px;font-size:12px}
.pop h3{font-size:13px;margin:0 0 4px}.pop ul{margin:0;padding-left:16px}
.pop li{margin:2px 0}.pop .why{color:#555}
)css";

// Zoom and range: one width per day for the whole chart, labels shown where
// they fit (each labelled element carries the day width it needs in data-t),
// ticks redrawn for the width. Rented counts list their entries on hover, and
// keep the list open on click.
const char *const kPageScript = R"js(
(function () {
  const chart = document.getElementById('chart');
  const grid = document.getElementById('grid');
  const axis = document.getElementById('axis');
  const pop = document.getElementById('pop');
  const from = document.getElementById('from');
  const to = document.getElementById('to');
  const first = Number(grid.dataset.first);
  const days = Number(grid.dataset.days);
  const labelWidth = Number(grid.dataset.lw);
  const labelled = Array.from(grid.querySelectorAll('[data-t]'));
  const limits = labelled.map(el => Number(el.dataset.t));
  const maxWidth = 80;
  let width = 0;
  let pinned = false;

  function laneWidth() { return Math.max(50, chart.clientWidth - labelWidth); }
  function wholeWidth() { return laneWidth() / days; }
  function setWidth(w) {
    width = Math.min(maxWidth, Math.max(wholeWidth(), w));
    grid.style.setProperty('--dw', width + 'px');
    for (let i = 0; i < labelled.length; ++i)
      labelled[i].classList.toggle('fit', width >= limits[i]);
    drawTicks();
  }
  function drawTicks() {
    const steps = [1, 2, 5, 7, 10, 14, 20, 30, 50, 100];
    let step = 100;
    for (const s of steps) if (s * width >= 40) { step = s; break; }
    let html = '';
    // A tick whose number would run past the chart's end is left out.
    for (let d = Math.ceil(first / step) * step; (first + days - d) * width >= 24; d += step)
      html += '<div class="tick" style="--s:' + d + '">' + d + '</div>';
    axis.querySelectorAll('.tick').forEach(t => t.remove());
    axis.insertAdjacentHTML('afterbegin', html);
  }
  function dayAt(x) { return first + Math.floor((chart.scrollLeft + x) / width); }
  function viewDays() {
    const a = dayAt(0);
    return [a, Math.min(first + days - 1, a + Math.floor(laneWidth() / width) - 1)];
  }
  function showDays(a, b) {
    a = Math.max(first, Math.min(a, first + days - 1));
    b = Math.max(a, Math.min(b, first + days - 1));
    setWidth(laneWidth() / (b - a + 1));
    chart.scrollLeft = (a - first) * width;
    from.value = a;
    to.value = b;
  }
  function zoom(factor) {
    const [a, b] = viewDays();
    const middle = (a + b + 1) / 2;
    setWidth(width * factor);
    chart.scrollLeft = (middle - first) * width - laneWidth() / 2;
    const [c, d] = viewDays();
    from.value = c;
    to.value = d;
  }

  document.getElementById('range').addEventListener('submit', e => {
    e.preventDefault();
    showDays(Number(from.value), Number(to.value));
  });
  document.getElementById('whole').addEventListener('click', () => showDays(first, first + days - 1));
  document.getElementById('zoomin').addEventListener('click', () => zoom(2));
  document.getElementById('zoomout').addEventListener('click', () => zoom(0.5));
  document.addEventListener('keydown', e => {
    if (e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === '+' || e.key === '=') zoom(2);
    else if (e.key === '-') zoom(0.5);
    else if (e.key === '0') showDays(first, first + days - 1);
    else if (e.key === 'Escape') hidePop(true);
    else return;
    e.preventDefault();
  });

  // Drag across the day axis to show the days dragged over.
  let dragFrom = null;
  const band = document.createElement('div');
  band.className = 'sel';
  band.hidden = true;
  axis.appendChild(band);
  function axisDay(e) {
    const box = axis.getBoundingClientRect();
    return Math.max(first, Math.min(first + days - 1, first + Math.floor((e.clientX - box.left) / width)));
  }
  axis.addEventListener('mousedown', e => {
    dragFrom = axisDay(e);
    e.preventDefault();
  });
  window.addEventListener('mousemove', e => {
    if (dragFrom === null) return;
    const d = axisDay(e);
    const a = Math.min(d, dragFrom), b = Math.max(d, dragFrom);
    band.hidden = false;
    band.style.left = ((a - first) * width) + 'px';
    band.style.width = ((b - a + 1) * width) + 'px';
  });
  window.addEventListener('mouseup', e => {
    if (dragFrom === null) return;
    const d = axisDay(e);
    const a = Math.min(d, dragFrom), b = Math.max(d, dragFrom);
    dragFrom = null;
    band.hidden = true;
    if (b > a) showDays(a, b);
  });

  // The rented entries behind a count: those of the type running in its days.
  const rented = JSON.parse(document.getElementById('rented').textContent);
  function entriesOf(cell) {
    const list = rented[cell.dataset.type] || [];
    const s = Number(cell.style.getPropertyValue('--s'));
    return list.filter(r => r[1] <= s && (r[2] > s || (r[2] === r[1] && r[1] === s)));
  }
  function showPop(cell, x, y) {
    const list = entriesOf(cell);
    const s = Number(cell.style.getPropertyValue('--s'));
    const e = Number(cell.style.getPropertyValue('--e'));
    const when = e - s > 1 ? 'days ' + s + ' to ' + (e - 1) : 'day ' + s;
    let html = '<h3>Type ' + cell.dataset.type + ', ' + when + ': ' + list.length +
        (list.length === 1 ? ' rented entry' : ' rented entries') + '</h3><ul>';
    const text = document.createElement('span');
    for (const r of list) {
      text.textContent = r[4];
      html += '<li>order ' + r[0] + ', days ' + r[1] + ' to ' + r[2] + ', rent ' + r[3] +
          '<br><span class="why">' + text.innerHTML + '</span></li>';
    }
    pop.innerHTML = html + '</ul>';
    pop.hidden = false;
    const box = pop.getBoundingClientRect();
    pop.style.left = Math.max(4, Math.min(x + 12, window.innerWidth - box.width - 8)) + 'px';
    pop.style.top = Math.max(4, Math.min(y + 12, window.innerHeight - box.height - 8)) + 'px';
  }
  function hidePop(always) {
    if (pinned && !always) return;
    pinned = false;
    pop.hidden = true;
  }
  grid.addEventListener('mouseover', e => {
    const cell = e.target.closest('.cnt');
    if (cell && !pinned) showPop(cell, e.clientX, e.clientY);
  });
  grid.addEventListener('mouseout', e => {
    if (e.target.closest('.cnt')) hidePop(false);
  });
  grid.addEventListener('click', e => {
    const cell = e.target.closest('.cnt');
    if (!cell) return;
    showPop(cell, e.clientX, e.clientY);
    pinned = true;
    e.stopPropagation();
  });
  document.addEventListener('click', e => {
    if (!pop.contains(e.target)) hidePop(true);
  });
  window.addEventListener('resize', () => {
    if (width < wholeWidth()) setWidth(wholeWidth());
  });

  showDays(first, first + days - 1);
})();
)js";

} // namespace fleetcheck
