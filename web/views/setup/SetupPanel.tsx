import { useId, useState } from 'react';
import type { ChampionData } from '../../data/championData';
import type { StaticNames } from '../../data/staticData';
import type { Setup } from '../../engine';
import { isInsideHost } from '../../host/bridge';
import { lcuImportItems, lcuImportRunes } from '../../host/commands';
import { roleKey } from '../../i18n/format';
import { useI18n } from '../../i18n/I18nProvider';
import type { BundleState } from '../../server/useStatsBundle';
import type { Draft } from '../clientLink';
import type { TraitsMap } from '../engineLink';
import { championText } from '../draft/championLabel';
import { useReasonText } from '../draft/useReasonText';
import { importErrorText, itemSetRequest, readImportResult, runePageRequest } from './importRequests';
import { ConfirmBox } from '../ConfirmBox';
import { ImportResultLine } from './ImportResultLine';
import { IDLE, type ImportState, type ItemImportState } from './importState';
import { ItemBlock } from './ItemBlock';
import { RuneDisplay, shownRunePage, type RuneChoiceKind } from './RuneDisplay';
import { SkillBlock } from './SkillBlock';
import { SpellBlock, type FlashKey } from './SpellBlock';
import { useSetup } from './useSetup';

export interface SetupPanelProps {
  readonly draft: Draft;
  readonly meta: BundleState;
  readonly champions: ChampionData;
  readonly traits: TraitsMap;
  readonly flashKey: FlashKey;
  readonly onFlashKey: (key: FlashKey) => void;
}

/** The locked champion's runes, spells, skills and items, with the two imports into the client. */
export function SetupPanel({ draft, meta, champions, traits, flashKey, onFlashKey }: SetupPanelProps) {
  const { t } = useI18n();
  const { statics, names, input, setup } = useSetup(draft, meta, champions, traits);
  // These live as long as the panel, whatever the draft does meanwhile.
  const [runeChoice, setRuneChoice] = useState<RuneChoiceKind>('vsOpponent');
  const [runeImport, setRuneImport] = useState<ImportState>(IDLE);
  const [itemImport, setItemImport] = useState<ItemImportState>(IDLE);

  if (meta.status === 'loading' || statics.status === 'loading') return <p className="muted">{t('assistant.loading')}</p>;
  if (meta.status === 'unavailable') return <p className="muted">{t('assistant.noData')}</p>;
  if (input === null) return <p className="muted">{t('setup.waitingLock')}</p>;
  if (setup === null || names === null) {
    return (
      <p className="muted">
        {t('setup.noData', { champion: championText(input.championId, champions), role: t(roleKey(input.role)) })}
      </p>
    );
  }
  return (
    <SetupView
      setup={setup}
      names={names}
      champions={champions}
      flashKey={flashKey}
      onFlashKey={onFlashKey}
      runeChoice={runeChoice}
      setRuneChoice={setRuneChoice}
      runeImport={runeImport}
      setRuneImport={setRuneImport}
      itemImport={itemImport}
      setItemImport={setItemImport}
    />
  );
}

interface SetupViewProps {
  readonly setup: Setup;
  readonly names: StaticNames;
  readonly champions: ChampionData;
  readonly flashKey: FlashKey;
  readonly onFlashKey: (key: FlashKey) => void;
  readonly runeChoice: RuneChoiceKind;
  readonly setRuneChoice: (choice: RuneChoiceKind) => void;
  readonly runeImport: ImportState;
  readonly setRuneImport: (state: ImportState) => void;
  readonly itemImport: ItemImportState;
  readonly setItemImport: (state: ItemImportState) => void;
}

function SetupView(props: SetupViewProps) {
  const { setup, names, champions, runeChoice, runeImport, setRuneImport, itemImport, setItemImport } = props;
  const { t } = useI18n();
  const reasonText = useReasonText(names, champions);
  const confirmId = useId();
  const championName = championText(setup.championId, champions);
  const opponentName = setup.laneOpponentId === null ? null : championText(setup.laneOpponentId, champions);

  const importRunes = (replacePageId: number | null) => {
    if (!setup.runes) return;
    if (!isInsideHost()) {
      setRuneImport({ kind: 'error', text: t('setup.needsClient') });
      return;
    }
    setRuneImport({ kind: 'busy' });
    const request = runePageRequest(shownRunePage(setup.runes, runeChoice), championName, replacePageId);
    // An answer that cannot be read ends in the error line too, never in a button stuck at busy.
    lcuImportRunes(request)
      .then(readImportResult)
      .then((answer) =>
        setRuneImport(
          answer.status === 'imported'
            ? { kind: 'done', text: t('setup.importedRunes', { name: answer.name }) }
            : { kind: 'confirm', pageId: answer.pageId, pageName: answer.pageName },
        ),
      )
      .catch((error: unknown) => setRuneImport({ kind: 'error', text: importErrorText(error, t) }));
  };

  const importItems = () => {
    if (!setup.items) return;
    if (!isInsideHost()) {
      setItemImport({ kind: 'error', text: t('setup.needsClient') });
      return;
    }
    setItemImport({ kind: 'busy' });
    lcuImportItems(itemSetRequest(setup.championId, championName, setup.items, t))
      .then(readImportResult)
      .then((answer) => setItemImport({ kind: 'done', text: t('setup.importedItems', { name: answer.status === 'imported' ? answer.name : '' }) }))
      .catch((error: unknown) => setItemImport({ kind: 'error', text: importErrorText(error, t) }));
  };

  return (
    <div className="setup">
      <h2 className="setup__title">{`${t('setup.title')} · ${championName} · ${t(roleKey(setup.role))}`}</h2>
      {setup.runes && (
        <>
          <RuneDisplay
            runes={setup.runes}
            names={names}
            opponentName={opponentName}
            choice={runeChoice}
            onChoice={props.setRuneChoice}
            reasonText={reasonText}
          />
          <div className="setup-actions">
            <ImportButton busy={runeImport.kind === 'busy'} label={t('setup.importRunes')} onPress={() => importRunes(null)} />
            {runeImport.kind === 'confirm' && (
              <ConfirmBox key={runeImport.pageId} labelledBy={confirmId}>
                <p id={confirmId}>{t('setup.replaceConfirm', { name: runeImport.pageName })}</p>
                <div className="setup-actions">
                  <button type="button" className="primary" onClick={() => importRunes(runeImport.pageId)}>
                    {t('setup.replace')}
                  </button>
                  <button type="button" onClick={() => setRuneImport(IDLE)}>
                    {t('setup.cancel')}
                  </button>
                </div>
              </ConfirmBox>
            )}
            <ImportResultLine state={runeImport} />
          </div>
        </>
      )}
      {setup.spells && (
        <SpellBlock spells={setup.spells} names={names} flashKey={props.flashKey} onFlashKey={props.onFlashKey} reasonText={reasonText} />
      )}
      {setup.skills && <SkillBlock skills={setup.skills} reasonText={reasonText} />}
      {setup.items && (
        <ItemBlock
          items={setup.items}
          names={names}
          champions={champions}
          reasonText={reasonText}
          actions={
            <div className="setup-actions">
              <ImportButton busy={itemImport.kind === 'busy'} label={t('setup.importItems')} onPress={importItems} />
              <ImportResultLine state={itemImport} />
            </div>
          }
        />
      )}
      <p className="muted small">{t('assistant.choiceIsYours')}</p>
    </div>
  );
}

function ImportButton({ busy, label, onPress }: { readonly busy: boolean; readonly label: string; readonly onPress: () => void }) {
  const { t } = useI18n();
  return (
    <button type="button" className="primary" disabled={busy} onClick={onPress}>
      {busy ? t('setup.importing') : label}
    </button>
  );
}
