// One wizard run and one browser, both ended when the test ends.
import { openBrowser } from './browser.mjs';
import { startWizard } from './wizard.mjs';

export async function wizardSession(t, wizardOptions, browserOptions) {
  const wizard = await startWizard(wizardOptions);
  t.after(() => wizard.stop());
  const browser = await openBrowser(browserOptions);
  t.after(() => browser.close());
  return { wizard, browser, context: browser.context, origin: new URL(wizard.address).origin };
}
