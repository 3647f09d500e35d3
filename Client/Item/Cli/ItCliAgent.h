#pragma once
// Items lying in the world are agents of definition TN_AGENTDEF_ITEM whose class value is the
// item id.

void IItemCliAgentRegister();
