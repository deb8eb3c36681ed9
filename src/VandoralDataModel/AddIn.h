#pragma once

// The whole public interface of the add-in.

#include <DataModel/DataModel.h>
#include <VandoralDataModel/Configuration/AddIn.h>
#include <VandoralDataModel/Utility/ApplicationDataUtils.h>
#include <VandoralDataModel/Utility/BodyPathUtils.h>
#include <VandoralDataModel/Utility/GeometryUtils.h>
#include <VandoralDataModel/Utility/PathUtils.h>
#include <VandoralDataModel/Utility/ProjectUtils.h>
#include <VandoralDataModel/Utility/VandoralDataUtils.h>
#include <VandoralDataModel/Writer/GenericSolverParameters.h>
#include <VandoralDataModel/Writer/SolverUnits.h>
#include <VandoralDataModel/Writer/Writer.h>
#include <VandoralDataModel/Writer/WriterContactData.h>
