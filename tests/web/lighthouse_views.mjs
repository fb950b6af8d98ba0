// Lighthouse's snapshot of the page in the moments its views of a run
// show: at a fast run's report, and with the run taken back to a frame.
// Writes each snapshot's result (Lighthouse's JSON) to OUT-report.json and
// OUT-taken-back.json.
//   node tests/web/lighthouse_views.mjs CHROMIUM URL OUT [CHROMIUM_FLAGS...]

import puppeteer from 'puppeteer-core';
import {snapshot, desktopConfig} from 'lighthouse';
import {writeFileSync} from 'fs';

const [executablePath, url, out, ...args] = process.argv.slice(2);
const browser = await puppeteer.launch({executablePath, headless: true, args,
                                        defaultViewport: {width: 1366, height: 657}});
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => typeof slingshotPage !== 'undefined' && slingshotPage.waitingForInput());
  // Speed up, small scale, fast, m3's mass 0; the run started.
  for (const key of ['Enter', 'Enter', 'n', 'Enter', 'Enter', ' ']) await page.keyboard.press(key);
  await page.waitForFunction(() => /^Frame 625 /.test(document.getElementById('figures').textContent),
                             {timeout: 60000});
  const config = {...desktopConfig, settings: {...desktopConfig.settings,
                                               onlyCategories: ['accessibility', 'best-practices']}};
  writeFileSync(out + '-report.json', JSON.stringify((await snapshot(page, {config})).lhr));
  await page.evaluate(() => {
    const r = document.getElementById('replay-frame');
    r.value = 258;
    r.dispatchEvent(new Event('input', {bubbles: true}));
  });
  writeFileSync(out + '-taken-back.json', JSON.stringify((await snapshot(page, {config})).lhr));
} finally {
  await browser.close();
}
